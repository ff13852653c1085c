#pragma once

#include <string>
#include <vector>

namespace quarvel {

// The arguments after the program name, as UTF-8. On Windows they are taken from the wide
// command line, since the narrow argv holds them in the ANSI code page and loses every
// character it cannot hold.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The path of `program` in the folder of the running program (the installed bindir, or the
// build tree's app/ folder), as UTF-8; `program` alone where that folder is unknown.
std::string ProgramBesideThisOne(const std::string& program);

// ProgramBesideThisOne(program) where that file is there (program.exe on Windows); empty
// otherwise, so that the jobs look for it on PATH.
std::string ProgramBesideThisOneIfThere(const std::string& program);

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
