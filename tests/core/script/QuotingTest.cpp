/*
 * Checks two kinds of conversion with tables of cases: quoting a word for a POSIX shell or a
 * Windows program, and reading a number from text. The quoting rows run through two tests, one on
 * the returned words and one on the appending form, which share the shell column so that both
 * forms must agree. The number rows check the result and also what happens to the output variable.
 */
#include "core/script/Quoting.h"
#include "core/text/Text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// What a POSIX shell and a Windows program's C runtime read back is the text itself: each
// row's quoted form is checked by hand against the rules of sh and of CommandLineToArgvW.
struct QuotingCase {
    const char* name;
    std::string text;
    std::string shell;
    // Bare unless the text is empty or holds a blank, a tab or a double quote; the shell form is
    // quoted even for a plain word.
    std::string windows;
    std::string windowsForced;
};

class QuotingTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(QuotingTest, QuotesAsEachReaderSplits) {
    const QuotingCase& c = GetParam();
    EXPECT_EQ(ShellQuoted(c.text), c.shell);
    EXPECT_EQ(WindowsArgument(c.text), c.windows);
    EXPECT_EQ(WindowsArgument(c.text, true), c.windowsForced);
}

TEST_P(QuotingTest, AppendsTheSameWordItMakes) {
    // Starts with text of its own, so that overwriting the line instead of appending to it would
    // show.
    std::string line = "rm -f ";
    AppendShellQuoted(line, GetParam().text);
    EXPECT_EQ(line, "rm -f " + GetParam().shell);
}

// A single quote cannot stand inside single quotes, so the shell form closes them, adds an escaped
// quote and reopens them. In the Windows form backslashes are doubled only before a double quote:
// two of them and a quote become five and the quote. The final one in "C:\my data\" is doubled
// too, because the closing quote follows it, while those inside a path stay single.
INSTANTIATE_TEST_SUITE_P(
    Texts, QuotingTest,
    ::testing::Values(QuotingCase{"Plain", "a.tif", "'a.tif'", "a.tif", "\"a.tif\""},
                      QuotingCase{"Empty", "", "''", "\"\"", "\"\""},
                      QuotingCase{"Blank", "a b", "'a b'", "\"a b\"", "\"a b\""},
                      QuotingCase{"Tab", "a\tb", "'a\tb'", "\"a\tb\"", "\"a\tb\""},
                      QuotingCase{"SingleQuote", "it's", "'it'\\''s'", "it's", "\"it's\""},
                      QuotingCase{"OnlySingleQuotes", "''", "''\\'''\\'''", "''", "\"''\""},
                      QuotingCase{"DoubleQuote", "a\"b", "'a\"b'", "\"a\\\"b\"", "\"a\\\"b\""},
                      QuotingCase{"BackslashesBeforeQuote", "a\\\\\"b", "'a\\\\\"b'",
                                  "\"a\\\\\\\\\\\"b\"", "\"a\\\\\\\\\\\"b\""},
                      QuotingCase{"BackslashInside", "C:\\MRT\\bin", "'C:\\MRT\\bin'",
                                  "C:\\MRT\\bin", "\"C:\\MRT\\bin\""},
                      QuotingCase{"TrailingBackslashWithBlank", "C:\\my data\\", "'C:\\my data\\'",
                                  "\"C:\\my data\\\\\"", "\"C:\\my data\\\\\""},
                      QuotingCase{"Dollar", "$HOME", "'$HOME'", "$HOME", "\"$HOME\""},
                      QuotingCase{"LeadingDash", "-x", "'-x'", "-x", "\"-x\""}),
    [](const ::testing::TestParamInfo<QuotingCase>& info) { return info.param.name; });

struct NumberCase {
    const char* name;
    std::string text;
    bool read;
    // Not looked at when read is false.
    double value;
};

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsAsMrtDoes) {
    const NumberCase& c = GetParam();
    // No row expects -1, so a refused text that changes the variable is noticed.
    double value = -1;
    EXPECT_EQ(ReadNumber(c.text, value), c.read);
    EXPECT_DOUBLE_EQ(value, c.read ? c.value : -1) << "an unread text leaves the value";
}

// The whole text must be a decimal number, apart from blanks around it: "250m" and "0x10" are
// refused although they begin with digits. Hexadecimal, "inf" and "nan" are forms that strtod
// would take.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadNumberTest,
    ::testing::Values(
        NumberCase{"Whole", "250", true, 250}, NumberCase{"Fraction", "0.00225", true, 0.00225},
        NumberCase{"BlanksAround", " \t-96.5 ", true, -96.5},
        NumberCase{"PlusSign", "+29.5", true, 29.5}, NumberCase{"Exponent", "2.5E+2", true, 250},
        NumberCase{"TrailingPoint", "5.", true, 5}, NumberCase{"LeadingPoint", ".5", true, 0.5},
        NumberCase{"Empty", "", false, 0}, NumberCase{"Blanks", "  ", false, 0},
        NumberCase{"SignAlone", "+", false, 0}, NumberCase{"TwoSigns", "+-5", false, 0},
        NumberCase{"PointAlone", ".", false, 0},
        NumberCase{"ExponentWithoutDigits", "1e", false, 0}, NumberCase{"Comma", "0,5", false, 0},
        NumberCase{"Hexadecimal", "0x10", false, 0}, NumberCase{"Infinity", "inf", false, 0},
        NumberCase{"NotANumber", "nan", false, 0}, NumberCase{"Unit", "250m", false, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
