#pragma once

#include <string>

namespace quarvel {

// `utf8` with every letter in upper case by Unicode's simple mapping, as NTFS compares names:
// two names of one folder are the same file there exactly when their folded forms are equal.
// Bytes that are not valid UTF-8 stay as they are.
std::string FoldCaseAsNtfs(const std::string& utf8);

} // namespace quarvel
