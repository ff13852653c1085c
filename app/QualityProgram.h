#pragma once

#include <string>

namespace quarvel {

// quarvel-quality (quarvel-quality.exe on Windows) in the folder of the running program, as
// they are installed and built side by side; empty when it is not there.
std::string QualityProgramBeside(const char* argument0);

} // namespace quarvel
