/*
 * Answers the version and help options as text, before any window is needed; std::nullopt means
 * that neither was given. The first match in argument order decides, so "-h -v" gives the help.
 */
#include "app/WindowOptions.h"

#include <string_view>

namespace quarvel {

std::optional<std::string> AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version" || arg == "-v") {
            // Adjacent literals are joined at compile time, so QUARVEL_VERSION must expand to a
            // string literal.
            return std::string("quarvel " QUARVEL_VERSION "\n");
        }
        if (arg == "--help" || arg == "-h") {
            return std::string(R"(Usage: quarvel [Qt options]

Opens the window "Create batch", which writes the MRT batch script and the
parameter files for a folder of MODIS granules. quarvel-batch does the same
from the command line.

  -h, --help     show this text
  -v, --version  show the version

Qt's own options, such as -platform NAME or -style NAME, are also taken.
)");
        }
    }
    return std::nullopt;
}

} // namespace quarvel
