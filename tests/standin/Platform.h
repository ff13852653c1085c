#pragma once

// What differs between the POSIX and the Windows builds of the stand-ins. Strings are UTF-8
// unless they are "file text": names read from the files MRT reads, which on Windows are in
// the ANSI code page.

#include <filesystem>
#include <string>
#include <vector>

namespace standin {

std::vector<std::string> Arguments(int argc, char** argv);

bool Environment(const std::string& name, std::string& value);
bool EnvironmentAsFileText(const std::string& name, std::string& value);

std::filesystem::path PathFromFileText(const std::string& text);
std::string FileTextToUtf8(const std::string& text);
std::filesystem::path PathFromUtf8(const std::string& text);
std::string PathToUtf8(const std::filesystem::path& path);

// Creates the file only when it does not exist yet.
bool CreateExclusively(const std::filesystem::path& path);

// Appends the text in one write to a file opened for appending, so that blocks of programs
// running side by side do not interleave.
bool AppendInOneWrite(const std::filesystem::path& path, const std::string& text);

unsigned long ProcessId();

} // namespace standin
