/*
 * Works out where MRT's programs and data lie, from a given text and from the environment.
 * ResolveMrtFolders reduces the text to a folder and falls back on the installation that
 * MrtFromEnvironment puts together.
 */
#include "core/MrtLocation.h"

#include "core/text/FolderText.h"
#include "core/text/Text.h"

namespace quarvel {

std::string MrtProgramsFolder(const std::string& text) {
    const std::size_t separator = text.find_last_of("\\/");
    const std::string name =
        UpperCase(separator == std::string::npos ? text : text.substr(separator + 1));
    for (const char* program : {"RESAMPLE", "MRTMOSAIC"}) {
        if (name == program || name == std::string(program) + ".EXE") {
            // The trailing separator stays: "C:\MRT\bin\resample.exe" gives "C:\MRT\bin\". A bare
            // program name gives an empty text, for which ResolveMrtFolders takes the
            // installation's folders.
            return separator == std::string::npos ? std::string() : text.substr(0, separator + 1);
        }
    }
    return text;
}

MrtInstallation MrtFromEnvironment(const std::function<const char*(const char*)>& lookup,
                                   const std::string& separator) {
    const auto value = [&lookup](const char* name) {
        const char* text = lookup(name);
        return text != nullptr ? std::string(text) : std::string();
    };
    MrtInstallation installation;
    const std::string home = WithSeparator(value("MRT_HOME"), separator);
    if (!home.empty()) {
        installation.programs = home + "bin" + separator;
        installation.data = home + "data" + separator;
    }
    // Read after MRT_HOME, so that MRT_DATA_DIR wins over the data folder derived from it.
    const std::string dataDir = WithSeparator(value("MRT_DATA_DIR"), separator);
    if (!dataDir.empty()) {
        installation.data = dataDir;
    }
    return installation;
}

MrtFolders ResolveMrtFolders(const std::string& text, const MrtInstallation& installation) {
    const std::string programs = MrtProgramsFolder(text);
    if (programs.empty() || programs == installation.programs) {
        return {installation.programs, installation.data};
    }
    // Programs from elsewhere get no data folder, since the known one belongs to the installation.
    return {programs, {}};
}

} // namespace quarvel
