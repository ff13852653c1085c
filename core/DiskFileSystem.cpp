#include "DiskFileSystem.h"

#include "BatchError.h"
#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <cstdio>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quarvel {

namespace {

#ifdef _WIN32

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// The text in `codePage`; false when a character has no place in it.
bool Encode(const std::string& utf8, UINT codePage, std::string& out) {
    if (codePage == CP_UTF8) {
        out = utf8;
        return true;
    }
    const std::wstring wide = Widen(utf8);
    if (wide.empty()) {
        out.clear();
        return true;
    }
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                            static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) {
        return false;
    }
    out.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), size, nullptr, nullptr);
    return true;
}

// cmd reads a script in the console's code page, which is the OEM one, while MRT reads its
// parameter files and lists through the ANSI one.
UINT CodePageOf(TextEncoding encoding) {
    return encoding == TextEncoding::Console ? GetOEMCP() : GetACP();
}

fs::path DiskPath(const std::string& path) {
    return fs::path(Widen(path));
}

std::string NameOf(const fs::directory_entry& entry) {
    return Narrow(entry.path().filename().wstring(), CP_UTF8);
}

#else

std::string NativePath(const std::string& path) {
    std::string native = path;
    // memchr leaps to each separator; a path is mostly letters between a few of them.
    char* const end = native.data() + native.size();
    for (char* at = native.data();
         (at = static_cast<char*>(std::memchr(at, '\\', static_cast<std::size_t>(end - at))));
         ++at) {
        *at = '/';
    }
    return native;
}

fs::path DiskPath(const std::string& path) {
    return fs::path(NativePath(path));
}

#endif

enum class EntryKind { Folder, File };

#ifdef _WIN32

std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(DiskPath(folder), error);
    if (folder.empty() || error) {
        throw BatchError("Cannot read the folder", folder);
    }
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            throw BatchError("Cannot read the folder", folder);
        }
        std::error_code typeError;
        const bool wanted = kind == EntryKind::Folder ? it->is_directory(typeError)
                                                      : it->is_regular_file(typeError);
        if (wanted && !typeError) {
            names.push_back(NameOf(*it));
        }
    }
    if (error) {
        throw BatchError("Cannot read the folder", folder);
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    return names;
}

#else

// Read with readdir itself, which gives each entry's type with its name, so only a symbolic
// link (followed, as for any other use of the file) or an unknown type costs a stat.
// std::filesystem::directory_iterator builds and parses a whole path for every entry, which
// cost more than the listing itself.
std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind) {
    DIR* dir = folder.empty() ? nullptr : ::opendir(NativePath(folder).c_str());
    if (dir == nullptr) {
        throw BatchError("Cannot read the folder", folder);
    }
    const unsigned char wantedType = kind == EntryKind::Folder ? DT_DIR : DT_REG;
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (::fstatat(::dirfd(dir), name, &target, 0) != 0) {
                continue;
            }
            type = S_ISDIR(target.st_mode) ? DT_DIR : S_ISREG(target.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == wantedType) {
            names.emplace_back(name);
        }
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        throw BatchError("Cannot read the folder", folder);
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    return names;
}

#endif

} // namespace

// ASCII letters compare in upper case, as NTFS orders its directories.
bool NameOrderLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    // The names of one folder share long beginnings (MOD13Q1.A2009001.h...). Equal bytes fold
    // alike, so they are passed over eight at a time and only differing ones are folded.
    std::size_t i = 0;
    while (i + 8 <= common && std::memcmp(a.data() + i, b.data() + i, 8) == 0) {
        i += 8;
    }
    for (; i < common; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        const auto fa = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto fb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (fa != fb) {
            return fa < fb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

std::vector<std::string> DiskFileSystem::subfolders(const std::string& folder) {
    return ListEntries(folder, EntryKind::Folder);
}

std::vector<std::string> DiskFileSystem::files(const std::string& folder) {
    return ListEntries(folder, EntryKind::File);
}

bool DiskFileSystem::fileExists(const std::string& path) const {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(DiskPath(path), error);
}

void DiskFileSystem::rename(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::rename(DiskPath(from), DiskPath(to), error);
    if (error) {
        throw BatchError("Cannot rename the file (" + error.message() + ")", from);
    }
}

void DiskFileSystem::remove(const std::string& path) {
    std::error_code error;
    fs::remove(DiskPath(path), error);
}

void DiskFileSystem::makeExecutable(const std::string& path) {
    std::error_code error;
    fs::permissions(DiskPath(path),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace, error);
    if (error) {
        throw BatchError("Cannot make the script executable (" + error.message() + ")", path);
    }
}

#ifdef _WIN32

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    std::string bytes;
    if (!Encode(text, CodePageOf(encoding), bytes)) {
        throw BatchError("The system's code page cannot write a name into", path);
    }
    FILE* file = _wfopen(Widen(path).c_str(), mode == WriteMode::Create ? L"wb" : L"ab");
    if (file == nullptr) {
        throw BatchError(
            std::string("Cannot open the file for writing (") + std::strerror(errno) + ")", path);
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        throw BatchError("Cannot write the file", path);
    }
}

bool DiskFileSystem::canEncode(const std::string& text, TextEncoding encoding) const {
    std::string ignored;
    return Encode(text, CodePageOf(encoding), ignored);
}

#else

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    (void)encoding; // every text is UTF-8 here
    const std::string native = NativePath(path);
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WriteMode::Create ? O_TRUNC : O_APPEND);
    const int fd = ::open(native.c_str(), flags, 0644);
    if (fd < 0) {
        throw BatchError(
            std::string("Cannot open the file for writing (") + std::strerror(errno) + ")", path);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int cause = errno;
            ::close(fd);
            throw BatchError(std::string("Cannot write the file (") + std::strerror(cause) + ")",
                             path);
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    if (::close(fd) != 0) {
        throw BatchError(std::string("Cannot write the file (") + std::strerror(errno) + ")", path);
    }
}

bool DiskFileSystem::canEncode(const std::string& text, TextEncoding encoding) const {
    (void)text;
    (void)encoding;
    return true;
}

#endif

} // namespace quarvel
