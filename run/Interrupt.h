#pragma once

#include <atomic>

namespace quarvel {

// While it lives, Ctrl-C, a request to end and a hang-up (SIGINT, SIGTERM and SIGHUP, or the
// console's Ctrl-C, Ctrl-Break and close on Windows) turn `requested` true instead of ending
// the process, so that a run can stop its programs and leave its records in order. Only one
// at a time.
class InterruptWatch {
public:
    InterruptWatch();
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    const std::atomic<bool>& requested() const;
};

// Whether the standard output is a terminal (a console on Windows).
bool StandardOutputIsTerminal();

} // namespace quarvel
