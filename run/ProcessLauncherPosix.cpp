#include "run/ProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/prctl.h>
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

// What the child does between vfork and exec, with only system calls, on the parent's memory
// (which it must leave alone but for `failure`): a group of its own, so that a terminal's
// Ctrl-C reaches only this process and stopping the group stops what the program started; the
// signals this process catches set back to their defaults (before any could reach a handler
// of the parent's here) and none blocked; stdin from
// /dev/null, stdout and stderr appended to the log; and the end of the starting thread for
// its own end, so that a run that is killed (kill -9, a crash) leaves no program of its own
// writing on. A failure leaves errno in failure[0], and 1 in failure[1] when it was the
// working folder.
[[noreturn]] void BecomeProgram(const char* program, char* const* argv, char* const* envp,
                                const char* folder, const char* output, pid_t parent,
                                volatile int* failure) {
    ::setpgid(0, 0);
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE}) {
        ::sigaction(signal, &defaults, nullptr);
    }
    // A hang-up ignored (nohup) stays ignored, as the exec would leave it.
    struct sigaction hangUp {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
        ::sigaction(SIGHUP, &defaults, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(127); // the run ended before this program could start
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0) {
        failure[0] = errno;
    } else if (::chdir(folder) != 0) {
        failure[0] = errno;
        failure[1] = 1;
    } else if (output[0] != '\0') {
        const int log = ::open(output, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log < 0 || ::dup2(log, STDOUT_FILENO) < 0 || ::dup2(log, STDERR_FILENO) < 0) {
            failure[0] = errno;
        }
    }
    if (failure[0] == 0) {
        ::execve(program, argv, envp);
        failure[0] = errno;
    }
    ::_exit(127);
}

// vfork, as posix_spawn does it: copying the parent (fork) made a run of 400 short jobs five
// times slower; posix_spawn itself cannot set the parent's death signal.
// Every signal stays blocked while the child shares the parent's memory, so that no handler
// of the parent's runs in it.
pid_t Spawn(const std::string& program, std::vector<char*>& argv, std::vector<char*>& envp,
            const ProcessRequest& request) {
    volatile int failure[2] = {0, 0};
    const pid_t parent = ::getpid();
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t pid = ::vfork();
    if (pid == 0) {
        BecomeProgram(program.c_str(), argv.data(), envp.data(), request.workingFolder.c_str(),
                      request.outputPath.c_str(), parent, failure);
    }
    const int forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (pid < 0) {
        throw LaunchError("cannot start " + request.program + ": " + std::strerror(forkError));
    }
    if (failure[0] == 0) {
        return pid;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (failure[1] != 0 || !IsFolder(request.workingFolder)) {
        throw LaunchError("the working folder " + request.workingFolder + " is missing");
    }
    throw LaunchError("cannot start " + request.program + ": " + std::strerror(failure[0]));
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

        const pid_t pid = Spawn(program, argv, envp, request);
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
