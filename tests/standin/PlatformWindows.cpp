/*
 * Serves the same calls through the wide-character Windows API, so that UTF-8 names are not
 * limited to the ANSI code page. Text is widened to UTF-16 for the system and narrowed again on
 * the way out, and the code page given at each conversion, CP_UTF8 or CP_ACP, decides which kind
 * of text a string is. Both environment readers share WideEnvironment and differ only in that last
 * step.
 */
#include "Platform.h"

#include "core/disk/WindowsText.h"

#include <windows.h>

#include <shellapi.h>

namespace fs = std::filesystem;

namespace standin {

namespace {

std::wstring Wide(const std::string& text, UINT codePage) {
    return quarvel::WideFrom(text, codePage);
}

using quarvel::Narrow;

bool WideEnvironment(const std::string& name, std::wstring& value) {
    const std::wstring wideName = Wide(name, CP_UTF8);
    // Cleared first, because a leftover ERROR_ENVVAR_NOT_FOUND would make a variable set to
    // nothing look undefined.
    SetLastError(ERROR_SUCCESS);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        // A variable set to nothing also answers 0, without the "not found" error.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return false;
        }
        value.clear();
        return true;
    }
    std::wstring wide(size, L'\0');
    // The size asked for above counts the terminator, this length does not: for "abc" they are 4
    // and 3, so the resize drops the extra character.
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), wide.data(), size);
    wide.resize(length);
    value = wide;
    return true;
}

} // namespace

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    // The argv of main is in the ANSI code page, so the UTF-16 command line is split anew; entry 0
    // is the program and is skipped.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(Narrow(wide[i], CP_UTF8));
    }
    LocalFree(wide);
    return args;
}

bool Environment(const std::string& name, std::string& value) {
    std::wstring wide;
    if (!WideEnvironment(name, wide)) {
        return false;
    }
    value = Narrow(wide, CP_UTF8);
    return true;
}

bool EnvironmentAsFileText(const std::string& name, std::string& value) {
    std::wstring wide;
    if (!WideEnvironment(name, wide)) {
        return false;
    }
    value = Narrow(wide, CP_ACP);
    return true;
}

fs::path PathFromFileText(const std::string& text) {
    return fs::path(Wide(text, CP_ACP));
}

std::string FileTextToUtf8(const std::string& text) {
    return Narrow(Wide(text, CP_ACP), CP_UTF8);
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(Wide(text, CP_UTF8));
}

std::string PathToUtf8(const fs::path& path) {
    return Narrow(path.wstring(), CP_UTF8);
}

bool CreateExclusively(const fs::path& path) {
    const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(file);
    return true;
}

bool AppendInOneWrite(const fs::path& path, const std::string& text) {
    // Append access without general write access puts each write at the end of the file, and the
    // sharing flags let other processes keep it open meanwhile.
    const HANDLE file =
        CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == text.size();
}

unsigned long ProcessId() {
    return GetCurrentProcessId();
}

} // namespace standin
