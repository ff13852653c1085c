/*
 * Runs a program to its end and gathers its standard output through an anonymous pipe. Only exit
 * code 0 counts as success; after another code, what was read stays in `output`.
 */
#include "workflow/ProgramOutput.h"

#include "core/disk/WindowsText.h"
#include "core/script/Quoting.h"

#include <windows.h>

namespace quarvel {

bool ProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                   std::string& output) {
    output.clear();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return false;
    }
    // Both ends were created inheritable, but the child needs just the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // CreateProcess adds ".exe" to a name without one and searches PATH for a bare name.
    std::wstring line = Widen(WindowsArgument(program));
    for (const std::string& argument : arguments) {
        line += L" " + Widen(WindowsArgument(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify the command line in place, hence the mutable buffer.
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // With this copy open, the read loop would never see the pipe end.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        output.append(buffer, got);
    }
    CloseHandle(readEnd);
    // Waiting before draining could deadlock, with the child blocked on a full pipe.
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1, a failure, if the exit code cannot be read.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0;
}

} // namespace quarvel
