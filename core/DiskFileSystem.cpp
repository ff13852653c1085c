#include "core/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace quarvel {

namespace {

const char* const LinkRefusal = "A symbolic link stands where the run must write a file";

std::string OtherRefusal(const char* found) {
    return std::string("Something other than a regular file stands where the run must write a "
                       "file (") +
           found + ")";
}

std::string LockPathIn(const std::string& folder) {
    const bool ended = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (ended ? "" : "\\") + DiskFileSystem::LockFileName;
}

std::string HolderLine(unsigned long pid, const std::string& host, const std::tm& utc) {
    char since[32];
    std::strftime(since, sizeof since, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return "pid " + std::to_string(pid) + " on " + host + " since " + since;
}

// The first line of what a lock file holds, as the refusal shows its holder.
std::string HolderOf(const std::string& content) {
    const std::string line = content.substr(0, content.find_first_of("\r\n"));
    return line.empty() ? "a run that is just starting" : line;
}

[[noreturn]] void RefuseLock(const std::string& content, const std::string& folder) {
    throw BatchError("Another run is working on this folder (" + HolderOf(content) + ")", folder);
}

// `path` without the separators that end it, so that a link is looked at, not its target.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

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

#ifdef _WIN32

namespace {

// The errno that the C library gives for `error`, so that a message reads as it did when the
// files were opened through it.
int ErrnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EINVAL;
    }
}

std::string Reason(DWORD error) {
    return std::string(" (") + std::strerror(ErrnoFor(error)) + ")";
}

// What stands at a name with these attributes, as the message to stop with; empty for a
// regular file.
std::string RefusalFor(DWORD attributes, DWORD type) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return LinkRefusal;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OtherRefusal("a folder");
    }
    if (type == FILE_TYPE_PIPE) {
        return OtherRefusal("a named pipe");
    }
    if (type != FILE_TYPE_DISK) {
        return OtherRefusal("a device");
    }
    return {};
}

struct OpenedFile {
    HANDLE handle;
    BY_HANDLE_FILE_INFORMATION info;
};

// Opens the regular file at `path`, never what a reparse point there leads to, or throws:
// `failure` when it cannot be opened, the refusal when something else stands there.
OpenedFile OpenRegular(const std::string& path, DWORD access, DWORD disposition,
                       const char* failure) {
    const std::wstring wide = Widen(path);
    const HANDLE handle =
        CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            const std::string refusal = RefusalFor(attributes, FILE_TYPE_DISK);
            if (!refusal.empty()) {
                throw BatchError(refusal, path);
            }
        }
        throw BatchError(failure + Reason(cause), path);
    }
    OpenedFile opened{handle, {}};
    if (!GetFileInformationByHandle(handle, &opened.info)) {
        const DWORD cause = GetLastError();
        CloseHandle(handle);
        throw BatchError(failure + Reason(cause), path);
    }
    const std::string refusal = RefusalFor(opened.info.dwFileAttributes, GetFileType(handle));
    if (!refusal.empty()) {
        CloseHandle(handle);
        throw BatchError(refusal, path);
    }
    return opened;
}

bool WriteAll(HANDLE handle, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle, data, chunk, &done, nullptr)) {
            return false;
        }
        data += done;
        left -= done;
    }
    return true;
}

std::string ReadHolder(HANDLE handle) {
    char buffer[512];
    OVERLAPPED start{};
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, &start)) {
        got = 0;
    }
    return std::string(buffer, got);
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) {
        return "an unknown host";
    }
    return Narrow(std::wstring(name, size), CP_UTF8);
}

std::string CurrentHolder() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    std::tm utc{};
    utc.tm_year = now.wYear - 1900;
    utc.tm_mon = now.wMonth - 1;
    utc.tm_mday = now.wDay;
    utc.tm_hour = now.wHour;
    utc.tm_min = now.wMinute;
    utc.tm_sec = now.wSecond;
    return HolderLine(GetCurrentProcessId(), HostName(), utc) + "\r\n";
}

// The byte that a holder locks: far beyond the holder line, so that locking it keeps nobody
// from reading the line.
constexpr DWORD LockedByteHigh = 0x7fffffff;

bool LockHeld(HANDLE handle) {
    OVERLAPPED at{};
    at.OffsetHigh = LockedByteHigh;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
           0;
}

// Whether the file is on its way out: a holder giving the lock back deleted it after it was
// opened here.
bool DeletePending(HANDLE handle) {
    FILE_STANDARD_INFO standard{};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

bool LongPathsEnabled() {
    DWORD value = 0;
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                        L"LongPathsEnabled", RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS &&
           value == 1;
}

} // namespace

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    std::string bytes;
    if (!Encode(text, CodePageOf(encoding), bytes)) {
        throw BatchError("The system's code page cannot write a name into", path);
    }
    const OpenedFile file =
        OpenRegular(path, GENERIC_WRITE, OPEN_ALWAYS, "Cannot open the file for writing");
    const bool hasBytes = file.info.nFileSizeHigh != 0 || file.info.nFileSizeLow != 0;
    bool placed = true;
    if (mode == WriteMode::Create && hasBytes) {
        placed = SetEndOfFile(file.handle) != 0;
    } else if (mode == WriteMode::Append && hasBytes) {
        LARGE_INTEGER zero{};
        placed = SetFilePointerEx(file.handle, zero, nullptr, FILE_END) != 0;
    }
    const bool written = placed && WriteAll(file.handle, bytes);
    const bool closed = CloseHandle(file.handle) != 0;
    if (!written || !closed) {
        throw BatchError("Cannot write the file", path);
    }
}

void DiskFileSystem::makeExecutable(const std::string& path) {
    // Windows runs a file by its name; all there is to do is let the owner change it, as
    // every other system's executable bits do.
    const OpenedFile file = OpenRegular(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        OPEN_EXISTING, "Cannot make the script executable");
    bool changed = true;
    if ((file.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = file.info.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        changed = SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic);
    }
    const DWORD cause = GetLastError();
    CloseHandle(file.handle);
    if (!changed) {
        throw BatchError("Cannot make the script executable" + Reason(cause), path);
    }
}

bool DiskFileSystem::canEncode(const std::string& text, TextEncoding encoding) const {
    std::string ignored;
    return Encode(text, CodePageOf(encoding), ignored);
}

void DiskFileSystem::rename(const std::string& from, const std::string& to) {
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throw BatchError(
            "Cannot put \"" + from + "\" in the place of the file" + Reason(GetLastError()), to);
    }
}

void DiskFileSystem::remove(const std::string& path) {
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A link to a folder is a folder entry of its own, which only RemoveDirectoryW takes.
    const bool folderLink =
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    if (folderLink ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) {
        return;
    }
    const DWORD cause = GetLastError();
    if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND) {
        throw BatchError("Cannot remove the file" + Reason(cause), path);
    }
}

std::unique_ptr<FolderLock> DiskFileSystem::lockFolder(const std::string& folder) {
    const std::string lockPath = LockPathIn(folder);
    const std::wstring wide = Widen(lockPath);
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Shared for everything, so that anyone can read the holder line; the lock is the
        // byte range, which the system gives back when the process ends however it ends.
        const HANDLE handle =
            CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                !RefusalFor(attributes, FILE_TYPE_DISK).empty()) {
                throw BatchError(RefusalFor(attributes, FILE_TYPE_DISK), lockPath);
            }
            if (cause == ERROR_ACCESS_DENIED && attributes == INVALID_FILE_ATTRIBUTES) {
                Sleep(10); // a holder is giving it back: its file is still on its way out
                continue;
            }
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        BY_HANDLE_FILE_INFORMATION info;
        const std::string refusal = GetFileInformationByHandle(handle, &info)
                                        ? RefusalFor(info.dwFileAttributes, GetFileType(handle))
                                        : OtherRefusal("an entry of unknown kind");
        if (!refusal.empty()) {
            CloseHandle(handle);
            throw BatchError(refusal, lockPath);
        }
        if (!LockHeld(handle)) {
            const std::string content = ReadHolder(handle);
            CloseHandle(handle);
            RefuseLock(content, folder);
        }
        if (DeletePending(handle)) {
            CloseHandle(handle);
            continue;
        }
        // Anything already there was left by a run that ended without giving the lock back.
        const std::string holder = CurrentHolder();
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
            !WriteAll(handle, holder)) {
            const DWORD cause = GetLastError();
            DeleteFileW(wide.c_str());
            CloseHandle(handle);
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        // Deleted while the lock is still held, so that no other run's lock file goes instead.
        return std::make_unique<FolderLock>([handle, wide] {
            DeleteFileW(wide.c_str());
            CloseHandle(handle);
        });
    }
    throw BatchError("Cannot lock the folder (other runs keep taking it)", folder);
}

std::string DiskFileSystem::folderIdentity(const std::string& folder) const {
    const HANDLE handle = CreateFileW(Widen(folder).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder.empty() || handle == INVALID_HANDLE_VALUE) {
        throw BatchError("Cannot read the folder", folder);
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw BatchError("Cannot read the folder", folder);
    }
    char text[40];
    std::snprintf(text, sizeof text, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    return text;
}

bool DiskFileSystem::isSymbolicLink(const std::string& path) const {
    const DWORD attributes = GetFileAttributesW(Widen(WithoutTrailingSeparators(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

PathLimits DiskFileSystem::pathLimits() const {
    // The limits count UTF-16 units without the ending NUL: MAX_PATH (260) holds 259 of them,
    // and a system with long paths enabled takes 32767 with the NUL.
    return {255, LongPathsEnabled() ? 32766u : MAX_PATH - 1u};
}

std::size_t DiskFileSystem::measureName(const std::string& utf8) const {
    return Widen(utf8).size();
}

std::size_t DiskFileSystem::measurePath(const std::string& utf8) const {
    return Widen(utf8).size();
}

#else

namespace {

// What stands at a name of this mode, as the message to stop with; empty for a regular file.
std::string RefusalFor(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISLNK(mode)) {
        return LinkRefusal;
    }
    return OtherRefusal(S_ISDIR(mode)                    ? "a folder"
                        : S_ISFIFO(mode)                 ? "a named pipe"
                        : S_ISSOCK(mode)                 ? "a socket"
                        : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                         : "an entry of unknown kind");
}

std::string Reason(int cause) {
    return std::string(" (") + std::strerror(cause) + ")";
}

struct OpenedFile {
    int fd;
    off_t size;
};

// Opens the regular file at `path` with `flags`, never following a link at its name and never
// waiting for a reader of a pipe, or throws: `failure` when it cannot be opened, the refusal
// when something else stands there.
OpenedFile OpenRegular(const std::string& path, int flags, const char* failure) {
    const std::string native = NativePath(path);
    const int fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int cause = errno;
        struct stat found;
        if (::lstat(native.c_str(), &found) == 0) {
            const std::string refusal = RefusalFor(found.st_mode);
            if (!refusal.empty()) {
                throw BatchError(refusal, path);
            }
        }
        throw BatchError(failure + Reason(cause), path);
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const int cause = errno;
        ::close(fd);
        throw BatchError(failure + Reason(cause), path);
    }
    const std::string refusal = RefusalFor(opened.st_mode);
    if (!refusal.empty()) {
        ::close(fd);
        throw BatchError(refusal, path);
    }
    return {fd, opened.st_size};
}

std::string ReadHolder(int fd) {
    char buffer[512];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "an unknown host";
    }
    return name;
}

std::string CurrentHolder() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return HolderLine(static_cast<unsigned long>(::getpid()), HostName(), utc) + "\n";
}

// Whether the holder named in `content` is a process of this host that has ended.
bool HolderIsGone(const std::string& content) {
    const std::string line = content.substr(0, content.find('\n'));
    const std::size_t on = line.find(" on ");
    const std::size_t since = line.rfind(" since ");
    if (line.rfind("pid ", 0) != 0 || on == std::string::npos || since == std::string::npos ||
        since < on || line.substr(on + 4, since - on - 4) != HostName()) {
        return false;
    }
    const long pid = std::strtol(line.c_str() + 4, nullptr, 10);
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool SameFile(const std::string& native, int fd) {
    struct stat named;
    struct stat opened;
    return ::stat(native.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    (void)encoding; // every text is UTF-8 here
    const int flags = O_WRONLY | O_CREAT | (mode == WriteMode::Create ? 0 : O_APPEND);
    const OpenedFile file = OpenRegular(path, flags, "Cannot open the file for writing");
    if (mode == WriteMode::Create && file.size > 0 && ::ftruncate(file.fd, 0) != 0) {
        const int cause = errno;
        ::close(file.fd);
        throw BatchError("Cannot write the file" + Reason(cause), path);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(file.fd, data, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int cause = errno;
            ::close(file.fd);
            throw BatchError("Cannot write the file" + Reason(cause), path);
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    if (::close(file.fd) != 0) {
        throw BatchError("Cannot write the file" + Reason(errno), path);
    }
}

void DiskFileSystem::makeExecutable(const std::string& path) {
    const OpenedFile file = OpenRegular(path, O_RDONLY, "Cannot make the script executable");
    const bool changed = ::fchmod(file.fd, 0755) == 0;
    const int cause = errno;
    ::close(file.fd);
    if (!changed) {
        throw BatchError("Cannot make the script executable" + Reason(cause), path);
    }
}

bool DiskFileSystem::canEncode(const std::string& text, TextEncoding encoding) const {
    (void)text;
    (void)encoding;
    return true;
}

void DiskFileSystem::rename(const std::string& from, const std::string& to) {
    if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0) {
        throw BatchError("Cannot put \"" + from + "\" in the place of the file" + Reason(errno),
                         to);
    }
}

void DiskFileSystem::remove(const std::string& path) {
    if (::unlink(NativePath(path).c_str()) != 0 && errno != ENOENT) {
        throw BatchError("Cannot remove the file" + Reason(errno), path);
    }
}

std::unique_ptr<FolderLock> DiskFileSystem::lockFolder(const std::string& folder) {
    const std::string lockPath = LockPathIn(folder);
    const std::string native = NativePath(lockPath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = true;
        int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                continue; // given back since
            }
        }
        if (fd < 0) {
            const int cause = errno;
            struct stat found;
            if (::lstat(native.c_str(), &found) == 0 && !RefusalFor(found.st_mode).empty()) {
                throw BatchError(RefusalFor(found.st_mode), lockPath);
            }
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0) {
            const int cause = errno;
            ::close(fd);
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            throw BatchError(RefusalFor(opened.st_mode), lockPath);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            if (cause == EWOULDBLOCK || !created) {
                const std::string content = ReadHolder(fd);
                ::close(fd);
                if (cause == EWOULDBLOCK || !HolderIsGone(content)) {
                    RefuseLock(content, folder);
                }
                // No flocks on this file system, and the holder has ended: take it over.
                ::unlink(native.c_str());
                continue;
            }
        } else if (!SameFile(native, fd)) {
            ::close(fd); // given back and removed between the open and the flock
            continue;
        }
        const std::string holder = CurrentHolder();
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
            const int cause = errno;
            ::unlink(native.c_str());
            ::close(fd);
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        // Removed while the flock is still held, so that no other run's lock file goes instead.
        return std::make_unique<FolderLock>([fd, native] {
            ::unlink(native.c_str());
            ::close(fd);
        });
    }
    throw BatchError("Cannot lock the folder (other runs keep taking it)", folder);
}

std::string DiskFileSystem::folderIdentity(const std::string& folder) const {
    struct stat found;
    if (folder.empty() || ::stat(NativePath(folder).c_str(), &found) != 0 ||
        !S_ISDIR(found.st_mode)) {
        throw BatchError("Cannot read the folder", folder);
    }
    return std::to_string(found.st_dev) + ":" + std::to_string(found.st_ino);
}

bool DiskFileSystem::isSymbolicLink(const std::string& path) const {
    struct stat found;
    return ::lstat(NativePath(WithoutTrailingSeparators(path)).c_str(), &found) == 0 &&
           S_ISLNK(found.st_mode);
}

PathLimits DiskFileSystem::pathLimits() const {
    // PATH_MAX counts the ending NUL; the limits do not.
    return {NAME_MAX, PATH_MAX - 1};
}

#endif

} // namespace quarvel
