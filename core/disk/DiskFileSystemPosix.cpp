#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemPosix.h"
#include "core/disk/DiskFileSystemShared.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
