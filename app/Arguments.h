#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The arguments after the program name, as UTF-8. On Windows they are taken from the wide
// command line, since the narrow argv holds them in the ANSI code page and loses every
// character it cannot hold.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// While it lives, text written to a Windows console is read as UTF-8, the encoding of every
// message; elsewhere it does nothing.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned int previousOutputCodePage_ = 0;
};

} // namespace quarvel
