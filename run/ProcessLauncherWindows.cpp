/*
 * Runs external programs on Windows and reports their exit codes. start() checks the working
 * folder, sets up the standard handles and environment, creates the process suspended, gives it a
 * job object, lets it run and files it in running_ under its process id. wait() hands back the
 * programs that have ended; collecting them closes their handles and drops them from the map.
 * terminate() and kill() leave the entry in place, so a stopped program is still reported by a
 * later wait(). No lock guards running_, so calls must not overlap.
 */
#include "run/ProcessLauncher.h"

#include "core/disk/WindowsText.h"
#include "run/WindowsCommandLine.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include <windows.h>

namespace quarvel {

namespace {

std::string LastErrorText() {
    // The code is read before anything else, since later system calls may overwrite it.
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The system allocates the buffer, hence LocalFree below; when no message is found the pointer
    // stays null, the text is empty and only the number is shown.
    std::wstring text = buffer != nullptr ? buffer : L"";
    LocalFree(buffer);
    // System messages end in a full stop and a line break; without them the code follows directly,
    // as in "Access is denied (error 5)".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) {
        text.pop_back();
    }
    return Narrow(text, CP_UTF8) + " (error " + std::to_string(code) + ")";
}

// Tells whether an entry of the form NAME=value sets `name`, ignoring case as Windows does. The
// '=' must stand right after the name, so "Path=C:\x" matches PATH but not PAT.
bool SameName(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::towupper(entry[i]) != std::towupper(name[i])) {
            return false;
        }
    }
    return true;
}

// The environment block of this process with `settings` put over it, sorted by name as
// CreateProcessW expects.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& settings) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of null-terminated strings closed by an empty one, so each step skips
        // a text and its null.
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring text = entry;
            bool replaced = false;
            for (const auto& [name, value] : settings) {
                replaced = replaced || SameName(text, Widen(name));
            }
            // An inherited entry that a setting overrides is left out here, or the block would
            // hold the same variable twice.
            if (!replaced) {
                entries.push_back(text);
            }
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& [name, value] : settings) {
        entries.push_back(Widen(name) + L"=" + Widen(value));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) {
                         return _wcsicmp(a.c_str(), b.c_str()) < 0;
                     });
    std::wstring out;
    for (const std::wstring& entry : entries) {
        out += entry;
        out += L'\0';
    }
    // Each entry already has its own null; this extra one ends the block: A=1, null, B=2, null,
    // null.
    out += L'\0';
    return out;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class WindowsLauncher : public ProcessLauncher {
public:
    // Programs still running are stopped along with this object. Each gets up to 5 seconds to
    // disappear before its handles are closed.
    ~WindowsLauncher() override {
        for (const auto& [id, process] : running_) {
            TerminateJobObject(process.job, 1);
            WaitForSingleObject(process.handle, 5000);
            CloseHandle(process.handle);
            CloseHandle(process.job);
        }
    }

    ProcessHandle start(const ProcessRequest& request) override {
        // Checked before any handle is opened, so this throw leaves nothing to clean up and names
        // the folder as the cause.
        if (!IsFolder(request.workingFolder)) {
            throw LaunchError("the working folder " + request.workingFolder + " is missing");
        }
        // The TRUE makes the handles opened with it inheritable; CreateProcessW passes on only
        // such handles.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE output = INVALID_HANDLE_VALUE;
        if (!request.outputPath.empty()) {
            // With append access alone, every write lands at the end of the file, and OPEN_ALWAYS
            // keeps what an earlier program wrote. The sharing flags let others read the file
            // meanwhile.
            output = CreateFileW(Widen(request.outputPath).c_str(), FILE_APPEND_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (output == INVALID_HANDLE_VALUE) {
                throw LaunchError("cannot open " + request.outputPath + ": " + LastErrorText());
            }
        }
        // A program that reads its input gets an immediate end of file from NUL instead of waiting
        // for the keyboard.
        HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        // Output and errors share one handle and so mix in one file in the order they are written.
        // Without an output path both go where this process writes its own.
        startup.hStdOutput =
            output != INVALID_HANDLE_VALUE ? output : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError =
            output != INVALID_HANDLE_VALUE ? output : GetStdHandle(STD_ERROR_HANDLE);
        // Kept in a string that is not const because CreateProcessW may write into the command
        // line it is given.
        std::wstring commandLine = Widen(WindowsCommandLine(request.program, request.arguments));
        std::wstring environment = EnvironmentBlock(request.environment);
        const std::wstring folder = Widen(request.workingFolder);
        PROCESS_INFORMATION info{};
        // A group of its own keeps the console's Ctrl-C from reaching MRT directly; the run
        // stops its programs itself.
        const BOOL started =
            CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                           environment.data(), folder.c_str(), &startup, &info);
        // The error text is taken before the handles are closed, as CloseHandle may change the
        // last error. The child holds its own inherited copies, so this process can drop its own
        // whether or not the start succeeded.
        const std::string failure = started ? std::string() : LastErrorText();
        if (output != INVALID_HANDLE_VALUE) {
            CloseHandle(output);
        }
        if (input != INVALID_HANDLE_VALUE) {
            CloseHandle(input);
        }
        if (!started) {
            throw LaunchError("cannot start " + request.program + ": " + failure);
        }
        // A job object holds whatever the program starts, so that stopping it stops them all;
        // and, as its last handle closes when this process ends however it ends, a run that
        // is killed leaves none of them writing on.
        HANDLE job = CreateJobObjectW(nullptr, nullptr);
        if (job != nullptr) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
            AssignProcessToJobObject(job, info.hProcess);
        }
        // The program has been suspended until now, so it cannot have started a child before it
        // was put into the job.
        ResumeThread(info.hThread);
        CloseHandle(info.hThread);
        // The process id is also the id of the group it leads, which terminate() relies on.
        // Windows does not reuse it while the process handle is open, so keys in running_ cannot
        // clash.
        const ProcessHandle id = info.dwProcessId;
        running_[id] = Running{info.hProcess, job};
        return id;
    }

    // Returns at once when a program has already ended or none is running. Otherwise it waits and
    // collects once more, so an empty result can simply mean that the time ran out.
    std::vector<ProcessExit> wait(std::chrono::milliseconds timeout) override {
        std::vector<ProcessExit> ended = collect();
        if (!ended.empty() || running_.empty()) {
            return ended;
        }
        std::vector<HANDLE> handles;
        for (const auto& [id, process] : running_) {
            handles.push_back(process.handle);
        }
        // WaitForMultipleObjects takes at most 64 handles; beyond that the wait is split
        // into short waits.
        if (handles.size() <= MAXIMUM_WAIT_OBJECTS) {
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                   static_cast<DWORD>(timeout.count()));
        } else {
            // With 70 programs and a timeout of 200 ms this sleeps 5 ms, so wait() can come back
            // empty well before the timeout and the caller has to call again.
            Sleep(static_cast<DWORD>(std::min<long long>(timeout.count(), 5)));
        }
        return collect();
    }

    void terminate(ProcessHandle process) override {
        // Each program leads a console process group of its own: Ctrl-Break reaches it alone.
        // Without a console to send it through (the window), it is stopped at once.
        if (running_.count(process) != 0 &&
            !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(process))) {
            kill(process);
        }
    }

    // Ends the whole job, then the program itself, which also covers a program without a job. An
    // unknown or already collected id is ignored. The exit code becomes 1.
    void kill(ProcessHandle process) override {
        const auto found = running_.find(process);
        if (found == running_.end()) {
            return;
        }
        if (found->second.job != nullptr) {
            TerminateJobObject(found->second.job, 1);
        }
        TerminateProcess(found->second.handle, 1);
    }

    bool programExists(const std::string& program) const override {
        // A program named without a folder (GDAL's, when no folder was given) is found where
        // CreateProcessW looks for it, PATH among those places.
        if (!program.empty() && program.find_first_of("\\/:") == std::string::npos) {
            // Only the returned length matters, so no buffer is passed; ".exe" is added only to a
            // name without an extension.
            return SearchPathW(nullptr, Widen(program).c_str(), L".exe", 0, nullptr, nullptr) > 0;
        }
        // A path is tried as given and then with ".exe" added; a folder of that name does not
        // count as a program.
        for (const std::string& candidate : {program, program + ".exe"}) {
            const DWORD attributes = GetFileAttributesW(Widen(candidate).c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                return true;
            }
        }
        return false;
    }

private:
    // Both handles belong to the launcher from start() until collect() or the destructor closes
    // them; job is null when no job object could be created.
    struct Running {
        HANDLE handle;
        HANDLE job;
    };

    std::vector<ProcessExit> collect() {
        std::vector<ProcessExit> ended;
        for (auto it = running_.begin(); it != running_.end();) {
            // A timeout of 0 only polls, so programs still running do not hold up the others.
            if (WaitForSingleObject(it->second.handle, 0) != WAIT_OBJECT_0) {
                ++it;
                continue;
            }
            DWORD code = 0;
            GetExitCodeProcess(it->second.handle, &code);
            if (it->second.job != nullptr) {
                // Children that the program left behind are stopped before its end is reported.
                TerminateJobObject(it->second.job, 1);
                CloseHandle(it->second.job);
            }
            CloseHandle(it->second.handle);
            // The unsigned code becomes a signed int: an access violation, 0xC0000005, is reported
            // as -1073741819.
            ended.push_back({it->first, static_cast<int>(code)});
            it = running_.erase(it);
        }
        return ended;
    }

    std::map<ProcessHandle, Running> running_;
};

} // namespace

std::unique_ptr<ProcessLauncher> MakeSystemLauncher() {
    return std::make_unique<WindowsLauncher>();
}

} // namespace quarvel
