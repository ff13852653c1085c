/*
 * Locates a sibling executable by taking the running program's own path, from /proc/self/exe or
 * else from argument0, and swapping the file name.
 */
#include "app/QualityProgram.h"

#include <filesystem>
#include <system_error>

namespace quarvel {

std::string QualityProgramBeside(const char* argument0) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        if (argument0 == nullptr) {
            return {};
        }
        self = fs::absolute(fs::u8path(argument0), error);
        if (error) {
            return {};
        }
    }
#ifdef _WIN32
    const fs::path program = self.parent_path() / "quarvel-quality.exe";
#else
    const fs::path program = self.parent_path() / "quarvel-quality";
#endif
    // The error_code overload returns false instead of throwing, so a missing file gives the empty
    // text.
    return fs::is_regular_file(program, error) ? program.u8string() : std::string();
}

} // namespace quarvel
