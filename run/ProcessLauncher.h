#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {

// One program to start: directly, without a shell, in `workingFolder`, with `environment` set
// over the environment this process runs in, and its standard output and error appended to
// `outputPath`.
struct ProcessRequest {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingFolder;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string outputPath;
};

using ProcessHandle = std::uint64_t;

// A program that ended, with its exit code (on POSIX 128 plus the signal that ended it).
struct ProcessExit {
    ProcessHandle process = 0;
    int exitCode = 0;
};

// A program could not be started; the message says why, naming the program or the folder.
class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts programs and waits for them. Each program runs in a group of its own, so that a
// terminal's Ctrl-C reaches only this process and stopping a program stops what it started;
// on POSIX a handle is the program's process id, which is also its group's. A program is
// stopped when this process ends however it ends (killed, crashed): on Linux by the parent's
// death signal, on Windows by its job object closing.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Throws LaunchError when the program cannot be started.
    virtual ProcessHandle start(const ProcessRequest& request) = 0;

    // Waits up to `timeout` for programs to end and hands back those that did (none when the
    // time ran out). Each started program is handed back exactly once.
    virtual std::vector<ProcessExit> wait(std::chrono::milliseconds timeout) = 0;

    // Asks a running program to stop (SIGTERM to its group on POSIX, Ctrl-Break to its console
    // group on Windows); kill() stops it for certain.
    virtual void terminate(ProcessHandle process) = 0;
    virtual void kill(ProcessHandle process) = 0;

    // Whether `program` names a file this launcher would start (on Windows with ".exe" added
    // as the system adds it).
    virtual bool programExists(const std::string& program) const = 0;
};

// The launcher of the system this build runs on.
std::unique_ptr<ProcessLauncher> MakeSystemLauncher();

} // namespace quarvel
