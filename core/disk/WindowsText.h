#pragma once

// Text conversions of the Windows build: UTF-8, the encoding of every text inside the
// program, to and from UTF-16 and the code pages files are written in.

#include <string>

#include <windows.h>

namespace quarvel {

std::wstring Widen(const std::string& utf8);
// `text`, written in `codePage`, in UTF-16.
std::wstring WideFrom(const std::string& text, UINT codePage);
std::string Narrow(const std::wstring& wide, UINT codePage);
// The text in `codePage`; false when a character has no place in it.
bool Encode(const std::string& utf8, UINT codePage, std::string& out);

} // namespace quarvel
