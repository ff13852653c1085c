#pragma once

#include <string>

namespace quarvel {

// `text` with every occurrence of `from` replaced by `to`, scanning left to right and never
// rescanning what was inserted.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// `text` with its ASCII letters in upper case.
std::string UpperCase(std::string text);

} // namespace quarvel
