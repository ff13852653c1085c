#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemPosix.h"
#include "core/disk/DiskFileSystemShared.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarvel {

using namespace disk;

namespace disk {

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

} // namespace disk

namespace {

struct OpenedFile {
    int fd;
    off_t size;
};

// Opens the regular file at `path` with `flags`, never following a link at its name and never
// waiting for a reader of a pipe, or throws: `failure` when it cannot be opened, the refusal
// when something else stands there.
// With `fallback`, a file that refuses `flags` (EACCES) is opened with `fallback` instead.
OpenedFile OpenRegular(const std::string& path, int flags, const char* failure, int fallback = 0) {
    const std::string native = NativePath(path);
    int fd = ::open(native.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EACCES && fallback != 0) {
        fd = ::open(native.c_str(), fallback | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    }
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

} // namespace

namespace {

// Writes all of `text` at `offset` of `fd`.
bool WriteAllAt(int fd, std::string_view text, off_t offset) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t done = ::pwrite(fd, data, left, offset);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        offset += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

// Up to `size` bytes of `fd` from `offset`, fewer at its end; nothing when it cannot be read.
std::optional<std::string> ReadAt(int fd, off_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t done =
            ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (done == 0) {
            break;
        }
        got += static_cast<std::size_t>(done);
    }
    bytes.resize(got);
    return bytes;
}

// Whether the file open on `fd`, of `size` bytes, holds exactly `text`.
bool Holds(int fd, off_t size, const std::string& text) {
    if (static_cast<std::uint64_t>(size) != text.size()) {
        return false;
    }
    const std::optional<std::string> bytes = ReadAt(fd, 0, text.size());
    return bytes && *bytes == text;
}

} // namespace

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    (void)encoding; // every text is UTF-8 here
    const char* const openFailure = "Cannot open the file for writing";
    // Created files are opened for reading too, to leave one that already holds the text
    // untouched: its modification stays, and ext4 does not write out a file truncated and
    // written again. A file that may be written but not read is written over as before.
    const OpenedFile file =
        mode == WriteMode::Append
            ? OpenRegular(path, O_WRONLY | O_CREAT | O_APPEND, openFailure)
            : OpenRegular(path, O_RDWR | O_CREAT, openFailure, O_WRONLY | O_CREAT);
    const auto fail = [&](int cause) {
        ::close(file.fd);
        throw BatchError("Cannot write the file" + Reason(cause), path);
    };
    if (mode == WriteMode::Append) {
        const char* data = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            const ssize_t done = ::write(file.fd, data, left);
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail(errno);
            }
            data += done;
            left -= static_cast<std::size_t>(done);
        }
    } else if (file.size == 0 || !Holds(file.fd, file.size, text)) {
        // An earlier file is written over in place and cut to the new length, never cut to
        // nothing first: ext4 writes out a file emptied and refilled as it is closed.
        if (!WriteAllAt(file.fd, text, 0)) {
            fail(errno);
        }
        if (file.size > static_cast<off_t>(text.size()) &&
            ::ftruncate(file.fd, static_cast<off_t>(text.size())) != 0) {
            fail(errno);
        }
    }
    if (::close(file.fd) != 0) {
        throw BatchError("Cannot write the file" + Reason(errno), path);
    }
}

std::optional<std::string> DiskFileSystem::readBytes(const std::string& path, std::uint64_t offset,
                                                     std::size_t size) const {
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat opened;
    std::optional<std::string> bytes;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) {
        bytes = ReadAt(fd, static_cast<off_t>(offset), size);
    }
    ::close(fd);
    return bytes;
}

namespace {

// What the standard library's file clock counts from, in nanoseconds after the system clock's
// epoch: stamps keep its count (std::filesystem::last_write_time), as the records and the
// granule cache of earlier runs hold them. The two epochs lie whole seconds apart.
std::int64_t FileClockOffset() {
    using namespace std::chrono;
    static const std::int64_t offset = [] {
        const auto file = fs::file_time_type::clock::now().time_since_epoch();
        const auto system = system_clock::now().time_since_epoch();
        const double apart = duration<double>(file - system).count();
        return duration_cast<nanoseconds>(seconds(std::llround(apart))).count();
    }();
    return offset;
}

} // namespace

// One stat, where std::filesystem takes three (the kind, the size, the modification).
std::optional<FileStamp> DiskFileSystem::stamp(const std::string& path) const {
    struct stat found;
    if (path.empty() || ::stat(NativePath(path).c_str(), &found) != 0 || !S_ISREG(found.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(found.st_size),
                     static_cast<std::int64_t>(found.st_mtim.tv_sec) * 1000000000 +
                         found.st_mtim.tv_nsec + FileClockOffset()};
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

void DiskFileSystem::replace(const std::string& from, const std::string& to) {
    // A link planted at the name is seen here, not followed; one planted between this look
    // and the rename is itself replaced, never its target.
    struct stat found;
    if (::lstat(NativePath(to).c_str(), &found) == 0) {
        const std::string refusal = RefusalFor(found.st_mode);
        if (!refusal.empty()) {
            throw BatchError(refusal, to);
        }
    }
    rename(from, to);
}

void DiskFileSystem::remove(const std::string& path) {
    if (::unlink(NativePath(path).c_str()) != 0 && errno != ENOENT) {
        throw BatchError("Cannot remove the file" + Reason(errno), path);
    }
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

} // namespace quarvel
