#pragma once

#include <string>

namespace quarvel {

// A folder text as typed, made absolute against the process's current folder: the scripts
// change into every subfolder, so a relative name would mean another folder after the first
// change. An empty text stays empty; an absolute one stays as it is.
std::string AbsoluteFolderText(const std::string& text);

} // namespace quarvel
