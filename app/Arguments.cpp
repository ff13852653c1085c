/*
 * Gives the program its arguments as UTF-8, finds programs lying next to the running executable,
 * and sets the console to UTF-8 for as long as an object lives. Windows and other systems get
 * their own versions at compile time. Where the system gives no answer, the functions fall back to
 * argv or to the bare program name rather than fail.
 */
#include "app/Arguments.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "core/disk/WindowsText.h"

#include <windows.h>

#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace quarvel {

#ifdef _WIN32

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(Narrow(wide[i], CP_UTF8));
    }
    LocalFree(wide);
    return args;
}

std::string ProgramBesideThisOne(const std::string& program) {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer's size means a truncated path, which would name a wrong folder.
    if (length == 0 || length >= path.size()) {
        return program;
    }
    path.resize(length);
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return program;
    }
    return Narrow(path.substr(0, slash + 1), CP_UTF8) + program;
}

Utf8Console::Utf8Console() : previousOutputCodePage_(GetConsoleOutputCP()) {
    // Zero means the code page could not be read, so nothing is changed here or restored at the
    // end.
    if (previousOutputCodePage_ != 0) {
        SetConsoleOutputCP(CP_UTF8);
    }
}

Utf8Console::~Utf8Console() {
    if (previousOutputCodePage_ != 0) {
        SetConsoleOutputCP(previousOutputCodePage_);
    }
}

#else

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string ProgramBesideThisOne(const std::string& program) {
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a long path silently, so a full buffer counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return program;
    }
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? program : path.substr(0, slash + 1) + program;
}

Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

#endif

std::string ProgramBesideThisOneIfThere(const std::string& program) {
#ifdef _WIN32
    const std::string file = program + ".exe";
#else
    const std::string& file = program;
#endif
    const std::string path = ProgramBesideThisOne(file);
    std::error_code error;
    // ProgramBesideThisOne hands back its argument when the folder is unknown; without the first
    // test, a file of that name in the current folder would pass.
    return path != file && std::filesystem::is_regular_file(std::filesystem::u8path(path), error)
               ? path
               : std::string();
}

} // namespace quarvel
