#include "core/text/FolderText.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace quarvel {

namespace {

// A drive ("D:\\", "D:/") or a share ("\\\\server"): absolute on Windows whatever system writes
// the script, so a batch script for Windows can be written on another system.
bool IsWindowsAbsolute(const std::string& text) {
    const bool drive = text.size() >= 3 &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
                       text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    const bool share = text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
    return drive || share;
}

} // namespace

std::string AbsoluteFolderText(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    const fs::path typed = fs::u8path(text);
    if (typed.is_absolute() || IsWindowsAbsolute(text)) {
        return text;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(typed, error);
    if (error) {
        return text;
    }
    // "./" normalises to the folder with a separator; "data" without one stays without, and
    // the run completes it.
    return absolute.lexically_normal().u8string();
}

bool EndsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

std::string WithSeparator(const std::string& folder, const std::string& separator) {
    return folder.empty() || EndsWithSeparator(folder) ? folder : folder + separator;
}

} // namespace quarvel
