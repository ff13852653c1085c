/*
 * Checks the quoting of a single argument and the joining of a program path and its arguments into
 * one command line. The table compares QuoteWindowsArgument with quoted forms written by hand, and
 * the last test expects the same quoting for the program path as for its arguments.
 */
#include "run/WindowsCommandLine.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct QuoteCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup, so a failing case prints its name rather
    // than the bytes of the struct.
    friend void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }
    std::string argument;
    std::string quoted;
};

class WindowsQuoting : public ::testing::TestWithParam<QuoteCase> {};

// Each quoted form is what CommandLineToArgvW (and the C runtime) reads back as the argument.
TEST_P(WindowsQuoting, ReadsBackAsTheArgument) {
    EXPECT_EQ(QuoteWindowsArgument(GetParam().argument), GetParam().quoted);
}

// Backslashes double only where they run into a quote. In a\"b the one backslash becomes two and
// the quote gains its own, so three precede it; a single trailing backslash would escape the
// closing quote.
INSTANTIATE_TEST_SUITE_P(
    WindowsCommandLine, WindowsQuoting,
    ::testing::Values(QuoteCase{"PlainWord", "-p", "-p"}, QuoteCase{"Empty", "", "\"\""},
                      QuoteCase{"Blank", R"(C:\week 01\a.prm)", R"("C:\week 01\a.prm")"},
                      QuoteCase{"Tab", "a\tb", "\"a\tb\""},
                      QuoteCase{"BackslashesInsideAreKept", R"(C:\a\b)", R"(C:\a\b)"},
                      QuoteCase{"TrailingBackslashBeforeClosingQuoteDoubled", R"(C:\week 01\)",
                                R"("C:\week 01\\")"},
                      QuoteCase{"QuoteEscaped", R"(say "hi")", R"("say \"hi\"")"},
                      QuoteCase{"BackslashesBeforeAQuoteDoubledAndTheQuoteEscaped", R"(a\"b)",
                                R"("a\\\"b")"},
                      QuoteCase{"ShellCharactersNeedNoQuotes", "a&b%c(d),e", "a&b%c(d),e"},
                      QuoteCase{"SubsetOfBands", "1 0 0", "\"1 0 0\""},
                      QuoteCase{"NonAscii", "w\xC3\xBC", "w\xC3\xBC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsCommandLine, ProgramThenEachArgument) {
    EXPECT_EQ(WindowsCommandLine(R"(C:\MRT tools\bin\resample)",
                                 {"-p", R"(C:\d\week 01\A.prm)", "-g", R"(C:\d\.quarvel\k.log)"}),
              R"("C:\MRT tools\bin\resample" -p "C:\d\week 01\A.prm" -g C:\d\.quarvel\k.log)");
}

} // namespace
} // namespace quarvel
