#pragma once

#include <string>

namespace quarvel {

// quarvel-batch's --help, made from the option table.
std::string UsageText();

} // namespace quarvel
