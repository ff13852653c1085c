#include "run/ProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quarvel {

namespace {

// A pidfd turns a child's end into something poll() can wait on with a timeout, without a
// SIGCHLD handler that would reach into the rest of the process (the window's own threads).
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

std::vector<std::string>
EnvironmentWith(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::string> out;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : settings) {
            replaced = replaced || text.rfind(name + "=", 0) == 0;
        }
        if (!replaced) {
            out.push_back(text);
        }
    }
    for (const auto& [name, value] : settings) {
        out.push_back(name + "=" + value);
    }
    return out;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A program named without a folder (GDAL's, when no folder was given) is looked for in the
// folders of PATH, as a shell finds it, and started by the path found: the child starts in
// the job's working folder, where a bare name would mean a file of that folder. Only absolute
// folders of PATH count, for the same reason.
std::string FoundProgram(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (program.empty() || program.find('/') != std::string::npos || path == nullptr) {
        return program;
    }
    std::string_view folders = path;
    while (true) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            if (candidate.back() != '/') {
                candidate += '/';
            }
            candidate += program;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return program;
        }
        folders.remove_prefix(colon + 1);
    }
}

class PosixLauncher : public ProcessLauncher {
public:
    ~PosixLauncher() override {
        for (const auto& [pid, child] : children_) {
            ::kill(-pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (child.descriptor >= 0) {
                ::close(child.descriptor);
            }
        }
    }

    ProcessHandle start(const ProcessRequest& request) override {
        if (!IsFolder(request.workingFolder)) {
            throw LaunchError("the working folder " + request.workingFolder + " is missing");
        }
        std::vector<std::string> environment = EnvironmentWith(request.environment);
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        const std::string program = FoundProgram(request.program);
        std::vector<std::string> args{request.program};
        args.insert(args.end(), request.arguments.begin(), request.arguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
        if (!request.outputPath.empty()) {
            // Not close-on-exec: this descriptor is the program's standard output.
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, request.outputPath.c_str(),
                                             O_WRONLY | O_CREAT | O_APPEND, 0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                  POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);

        pid_t pid = 0;
        const int error =
            posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            if (!IsFolder(request.workingFolder)) {
                throw LaunchError("the working folder " + request.workingFolder + " is missing");
            }
            throw LaunchError("cannot start " + request.program + ": " + std::strerror(error));
        }
        children_[pid] = Child{OpenProcessDescriptor(pid)};
        return static_cast<ProcessHandle>(pid);
    }

    std::vector<ProcessExit> wait(std::chrono::milliseconds timeout) override {
        std::vector<ProcessExit> ended = reap();
        if (!ended.empty() || children_.empty()) {
            return ended;
        }
        std::vector<pollfd> watched;
        bool allWatched = true;
        for (const auto& [pid, child] : children_) {
            if (child.descriptor >= 0) {
                watched.push_back({child.descriptor, POLLIN, 0});
            } else {
                allWatched = false;
            }
        }
        // Without pidfds (an old kernel) the wait falls back to short naps.
        const int wait = allWatched ? static_cast<int>(timeout.count())
                                    : static_cast<int>(std::min<long long>(timeout.count(), 2));
        ::poll(watched.data(), watched.size(), wait);
        return reap();
    }

    void terminate(ProcessHandle process) override {
        ::kill(-static_cast<pid_t>(process), SIGTERM);
    }

    void kill(ProcessHandle process) override { ::kill(-static_cast<pid_t>(process), SIGKILL); }

    bool programExists(const std::string& program) const override {
        return IsExecutableFile(FoundProgram(program));
    }

private:
    struct Child {
        int descriptor = -1;
    };

    std::vector<ProcessExit> reap() {
        std::vector<ProcessExit> ended;
        for (auto it = children_.begin(); it != children_.end();) {
            // Looked at first without reaping, so that the group's id cannot be taken by a
            // new process before the rest of the group is stopped.
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(it->first), &info, WEXITED | WNOHANG | WNOWAIT) !=
                    0 ||
                info.si_pid != it->first) {
                ++it;
                continue;
            }
            // Whatever the program left running in its group goes with it.
            ::kill(-it->first, SIGKILL);
            int status = 0;
            ::waitpid(it->first, &status, 0);
            const int code = WIFEXITED(status)     ? WEXITSTATUS(status)
                             : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                   : 255;
            if (it->second.descriptor >= 0) {
                ::close(it->second.descriptor);
            }
            ended.push_back({static_cast<ProcessHandle>(it->first), code});
            it = children_.erase(it);
        }
        return ended;
    }

    std::map<pid_t, Child> children_;
};

} // namespace

std::unique_ptr<ProcessLauncher> MakeSystemLauncher() {
    return std::make_unique<PosixLauncher>();
}

} // namespace quarvel
