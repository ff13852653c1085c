#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/engine/mrt/ParameterFile.h"

#include <string>

namespace quarvel {

// The system a plan is made for: where its script runs, MRT reads its files and its names
// are told apart. Every fact a writer or the plan needs of it is here, once; a dialect
// renders for one and an output writes for one, but neither decides them.
struct Target {
    // What joins a folder and a name inside it.
    std::string separator;
    // What ends every line of the script, the parameter files and the mosaic lists.
    std::string lineEnd;
    // How MRT reads paths there and how its file system compares names. On POSIX files are
    // found only by their exact letter case, so a granule's parameter file names it as
    // listed rather than by its upper-cased base name.
    MrtHost host;
    // The code page the script is read in; MRT's files are written in the system's.
    TextEncoding scriptEncoding;
    TextEncoding mrtFileEncoding;
    // What separates the folders of PATH.
    char pathListSeparator;
    // Whether a file's name there may hold a backslash, which no script can carry (it would
    // read as a folder separator).
    bool nameMayHoldBackslash;

    static const Target& Windows();
    static const Target& Posix();
};

// The system a script of `type` runs on: a batch script's is Windows, any other POSIX.
const Target& TargetOf(ScriptType type);

// The system this build runs on, for what is run here rather than written for elsewhere.
const Target& NativeTarget();

} // namespace quarvel
