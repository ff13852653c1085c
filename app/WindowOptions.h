#pragma once

#include <optional>
#include <string>

namespace quarvel {

// The window's own options: the text to print for --help or --version (-h, -v), or nothing
// when the window is to start. Every other argument is left to QApplication, which takes Qt's
// options (-platform, -style, ...) from it.
std::optional<std::string> AnswerWithoutWindow(int argc, char** argv);

} // namespace quarvel
