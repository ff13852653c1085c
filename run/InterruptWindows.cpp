/*
 * Turns console control events into one shared atomic flag a run can poll; Windows calls the
 * handler on a thread of its own.
 */
#include "run/Interrupt.h"

#include <windows.h>

namespace quarvel {

namespace {

std::atomic<bool> interrupted{false};

BOOL WINAPI Note(DWORD) {
    interrupted = true;
    return TRUE;
}

} // namespace

InterruptWatch::InterruptWatch() {
    interrupted = false;
    SetConsoleCtrlHandler(Note, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(Note, FALSE);
}

const std::atomic<bool>& InterruptWatch::requested() const {
    return interrupted;
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, so redirected output gives false.
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

} // namespace quarvel
