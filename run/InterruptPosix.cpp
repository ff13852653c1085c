#include "run/Interrupt.h"

#include <csignal>
#include <unistd.h>

namespace quarvel {

namespace {

std::atomic<bool> interrupted{false};
struct sigaction previousInt {};
struct sigaction previousTerm {};
struct sigaction previousHup {};

void Note(int) {
    interrupted = true;
}

} // namespace

InterruptWatch::InterruptWatch() {
    interrupted = false;
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    // The terminal closing (or an ssh session dropping) ends the run as a request to end does,
    // rather than killing it and leaving its programs to run on; unless the run was started
    // to outlive its terminal (nohup), which ignores the hang-up.
    sigaction(SIGHUP, nullptr, &previousHup);
    if (previousHup.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGHUP, &previousHup, nullptr);
}

const std::atomic<bool>& InterruptWatch::requested() const {
    return interrupted;
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

} // namespace quarvel
