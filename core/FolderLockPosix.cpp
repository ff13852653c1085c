/*
 * Keeps two runs out of one folder on POSIX systems by means of a lock file inside it. An flock on
 * that file is the claim; where flock fails for another reason than a rival, having created the
 * file counts instead, and the pid line in it tells whether a holder has ended. lockFolder opens
 * or creates the file, claims it and only then writes its own holder line.
 */
#include "core/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/DiskFileSystemPosix.h"
#include "core/DiskFileSystemShared.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

using namespace disk;

namespace {

std::string ReadHolder(int fd) {
    char buffer[512];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

std::string HostName() {
    char name[256] = {};
    // One byte less than the zeroed buffer, so that a truncated name still ends in a null.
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
    // In "pid 4711 on alpha since ..." the " on " is found at 8 and " since " at 17, so the host
    // is the 5 characters from 12. An empty or cut line fails the test below, and its holder is
    // not taken for gone.
    const std::size_t on = line.find(" on ");
    const std::size_t since = line.rfind(" since ");
    if (line.rfind("pid ", 0) != 0 || on == std::string::npos || since == std::string::npos ||
        since < on || line.substr(on + 4, since - on - 4) != HostName()) {
        return false;
    }
    const long pid = std::strtol(line.c_str() + 4, nullptr, 10);
    // Signal 0 only probes. ESRCH alone proves that the process has ended; EPERM would mean that
    // it runs under another user. A pid of 0 or less would not address a single process.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Device and inode together identify a file; a path that no longer exists gives false.
bool SameFile(const std::string& native, int fd) {
    struct stat named;
    struct stat opened;
    return ::stat(native.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

} // namespace

std::unique_ptr<FolderLock> DiskFileSystem::lockFolder(const std::string& folder) {
    const std::string lockPath = LockPathIn(folder);
    const std::string native = NativePath(lockPath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = true;
        // O_EXCL makes exactly one run the creator. O_CLOEXEC keeps programs the run starts from
        // inheriting the descriptor, which would hold the flock beyond the run's end.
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
        // Does not wait: EWOULDBLOCK means that another run holds the file. Any other failure is
        // tolerated for the file's creator, as O_EXCL has already singled it out.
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
        // Truncated first, or a shorter line would leave the tail of an ended run's line behind
        // it.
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

} // namespace quarvel
