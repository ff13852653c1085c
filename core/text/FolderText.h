#pragma once

#include <string>

namespace quarvel {

// A folder text as typed, made absolute against the process's current folder: the scripts
// change into every subfolder, so a relative name would mean another folder after the first
// change. An empty text stays empty; an absolute one stays as it is.
std::string AbsoluteFolderText(const std::string& text);

// Whether a folder text ends with a separator of either system ('/' or '\\').
bool EndsWithSeparator(const std::string& text);

// The folder text ending with a separator, `separator` added where it has none; an empty text
// stays empty (it names no folder).
std::string WithSeparator(const std::string& folder, const std::string& separator);

} // namespace quarvel
