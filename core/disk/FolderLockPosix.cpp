#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemPosix.h"
#include "core/disk/DiskFileSystemShared.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

using namespace disk;

namespace {

// The whole of what a lock file holds: the holder's line and the job groups it recorded.
std::string ReadHolder(int fd) {
    std::string content;
    char buffer[4096];
    while (content.size() < (1u << 20)) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(content.size()));
        if (got <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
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

// Job groups, as the holder records them after its line, one a line:
// "job group <id> started <start of its first process, in clock ticks since boot> boot <boot
// id>". The start and the boot tell the group from a later one that took its number.
constexpr const char* GroupWord = "job group ";

std::string BootId() {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string id;
    file >> id;
    return id;
}

struct ProcessFacts {
    char state = '?';
    long group = 0;
    unsigned long long started = 0;
};

std::optional<ProcessFacts> FactsOf(const std::string& pid) {
    std::ifstream file("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(file, stat);
    // The program's name, in brackets, may hold blanks and brackets of its own.
    const std::size_t named = stat.rfind(')');
    if (named == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(named + 1));
    ProcessFacts facts;
    std::string skipped;
    fields >> facts.state >> skipped >> facts.group;
    for (int field = 6; field < 22 && fields; ++field) {
        fields >> skipped;
    }
    fields >> facts.started;
    if (!fields) {
        return std::nullopt;
    }
    return facts;
}

// Whether a process of `group` is still alive (not merely waiting to be reaped).
bool GroupRuns(long group) {
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return ::kill(static_cast<pid_t>(-group), 0) == 0;
    }
    bool runs = false;
    while (const dirent* entry = ::readdir(processes)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        const std::optional<ProcessFacts> facts = FactsOf(entry->d_name);
        if (facts && facts->group == group && facts->state != 'Z' && facts->state != 'X') {
            runs = true;
            break;
        }
    }
    ::closedir(processes);
    return runs;
}

std::string GroupLine(std::uint64_t group, const std::string& boot) {
    const std::optional<ProcessFacts> leader = FactsOf(std::to_string(group));
    if (!leader || boot.empty()) {
        return {};
    }
    return GroupWord + std::to_string(group) + " started " + std::to_string(leader->started) +
           " boot " + boot + "\n";
}

// The groups a dead holder recorded that may still run: on this host, since this boot, and
// either led by the process it recorded or, that one gone, still holding processes (a group's
// number is not given to another process while the group lives).
std::vector<long> LeftGroups(const std::string& content, const std::string& host) {
    std::vector<long> left;
    const std::string first = content.substr(0, content.find('\n'));
    if (first.find(" on " + host + " since ") == std::string::npos) {
        return left;
    }
    const std::string boot = BootId();
    std::istringstream lines(content);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line.rfind(GroupWord, 0) != 0) {
            continue;
        }
        std::istringstream words(line.substr(std::string(GroupWord).size()));
        long group = 0;
        std::string startedWord;
        unsigned long long started = 0;
        std::string bootWord;
        std::string recordedBoot;
        words >> group >> startedWord >> started >> bootWord >> recordedBoot;
        if (!words || group <= 1 || recordedBoot != boot || boot.empty()) {
            continue;
        }
        const std::optional<ProcessFacts> leader = FactsOf(std::to_string(group));
        if (leader ? leader->started == started : GroupRuns(group)) {
            left.push_back(group);
        }
    }
    return left;
}

bool AnyRuns(const std::vector<long>& groups) {
    for (const long group : groups) {
        if (GroupRuns(group)) {
            return true;
        }
    }
    return false;
}

bool WaitForGroups(const std::vector<long>& groups, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (AnyRuns(groups)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A holder that died (killed, or its machine's session ended) may have left its jobs' programs
// running, still writing the outputs the next run writes: they are stopped, as the runner
// stops a job (terminate, then kill after 3 s), before the folder is taken over. Their work
// is lost either way, since only the dead run could have recorded it.
void StopLeftJobs(const std::string& content, const std::string& folder) {
    const std::vector<long> groups = LeftGroups(content, HostName());
    if (groups.empty()) {
        return;
    }
    for (const long group : groups) {
        ::kill(static_cast<pid_t>(-group), SIGTERM);
    }
    if (WaitForGroups(groups, std::chrono::seconds(3))) {
        return;
    }
    for (const long group : groups) {
        ::kill(static_cast<pid_t>(-group), SIGKILL);
    }
    if (!WaitForGroups(groups, std::chrono::seconds(5))) {
        throw BatchError("The jobs of a run that ended still run and cannot be stopped (process "
                         "group " +
                             std::to_string(groups.front()) + ")",
                         folder);
    }
}

// Rewrites what the lock file holds after the holder's line with the groups running now.
FolderLock::GroupNote GroupNoteFor(int fd, const std::string& holder) {
    auto lines = std::make_shared<std::map<std::uint64_t, std::string>>();
    return [fd, holder, lines, boot = BootId()](const std::vector<std::uint64_t>& groups) {
        std::map<std::uint64_t, std::string> now;
        std::string content = holder;
        for (const std::uint64_t group : groups) {
            const auto known = lines->find(group);
            now[group] = known != lines->end() ? known->second : GroupLine(group, boot);
            content += now[group];
        }
        *lines = std::move(now);
        // Written over the old text from its start, the holder's line unchanged, so that a
        // reader of that line never finds it missing.
        if (::pwrite(fd, content.data(), content.size(), 0) ==
            static_cast<ssize_t>(content.size())) {
            (void)::ftruncate(fd, static_cast<off_t>(content.size()));
        }
    };
}

bool SameFile(const std::string& native, int fd) {
    struct stat named;
    struct stat opened;
    return ::stat(native.c_str(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The lock file opened, made when there is none (`created`); -1 when it was given back between
// the two opens, for another attempt. Refuses what is not a regular file.
int OpenLockFile(const std::string& native, const std::string& lockPath, const std::string& folder,
                 bool& created) {
    created = true;
    int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(native.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            return -1; // given back since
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
    return fd;
}

// Whether the open lock file is now this process's to hold, by its flock or, on a file system
// without flocks, by having made it; false, the file closed, for another attempt.
bool HoldLockFile(int fd, bool created, const std::string& native, const std::string& folder) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        if (cause == EWOULDBLOCK || !created) {
            const std::string content = ReadHolder(fd);
            ::close(fd);
            if (cause == EWOULDBLOCK || !HolderIsGone(content)) {
                RefuseLock(content, folder);
            }
            // No flocks on this file system, and the holder has ended: take it over.
            StopLeftJobs(content, folder);
            ::unlink(native.c_str());
            return false;
        }
    } else if (!SameFile(native, fd)) {
        ::close(fd); // given back and removed between the open and the flock
        return false;
    }
    return true;
}

// This process's holder line, written over a former holder's once what that one left running
// is stopped; the file closed and removed when it cannot be written.
std::string BecomeHolder(int fd, bool created, const std::string& native,
                         const std::string& folder) {
    if (!created) {
        try {
            StopLeftJobs(ReadHolder(fd), folder);
        } catch (const BatchError&) {
            ::close(fd);
            throw;
        }
    }
    const std::string holder = CurrentHolder();
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, holder.data(), holder.size(), 0) != static_cast<ssize_t>(holder.size())) {
        const int cause = errno;
        ::unlink(native.c_str());
        ::close(fd);
        throw BatchError("Cannot lock the folder" + Reason(cause), folder);
    }
    return holder;
}

} // namespace

std::unique_ptr<FolderLock> DiskFileSystem::lockFolder(const std::string& folder) {
    const std::string lockPath = LockPathIn(folder);
    const std::string native = NativePath(lockPath);
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = true;
        const int fd = OpenLockFile(native, lockPath, folder, created);
        if (fd < 0 || !HoldLockFile(fd, created, native, folder)) {
            continue;
        }
        const std::string holder = BecomeHolder(fd, created, native, folder);
        // Removed while the flock is still held, so that no other run's lock file goes instead.
        return std::make_unique<FolderLock>(
            [fd, native] {
                ::unlink(native.c_str());
                ::close(fd);
            },
            GroupNoteFor(fd, holder));
    }
    throw BatchError("Cannot lock the folder (other runs keep taking it)", folder);
}

} // namespace quarvel
