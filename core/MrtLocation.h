#pragma once

#include <functional>
#include <string>

namespace quarvel {

// The folder of MRT's programs for a text that names either that folder or one of its
// programs: a text whose last name is resample or mrtmosaic, with or without ".exe" and in
// any letter case, names the program, and its folder (with its separator) is taken. Any other
// text is a folder and stays as it is.
std::string MrtProgramsFolder(const std::string& text);

// Where MRT's own variables say MRT is, each folder ending with `separator`; empty where they
// say nothing. MRT reads MRT_DATA_DIR before MRTDATADIR.
struct MrtInstallation {
    std::string programs; // MRT_HOME's bin folder
    std::string data;     // MRT_DATA_DIR, else MRT_HOME's data folder
};

// `lookup` answers a variable's value, or null when it is not set (std::getenv).
MrtInstallation MrtFromEnvironment(const std::function<const char*(const char*)>& lookup,
                                   const std::string& separator);

// The folders a run uses for the MRT text given (a folder, a program, or nothing): an empty
// text takes the installation's programs; the installation's data folder goes with its
// programs folder, and any other folder's data folder is found from it (`data` empty).
struct MrtFolders {
    std::string programs;
    std::string data;
};
MrtFolders ResolveMrtFolders(const std::string& text, const MrtInstallation& installation);

} // namespace quarvel
