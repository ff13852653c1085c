#pragma once

#include <string>
#include <vector>

namespace quarvel {

// Runs `program` (a path, or a name found on PATH) with `arguments`, each reaching it as one
// argument, and collects what it writes to its standard output. False when it cannot be
// started or exits with other than 0; `output` then holds what it wrote, if anything.
bool ProgramOutput(const std::string& program, const std::vector<std::string>& arguments,
                   std::string& output);

} // namespace quarvel
