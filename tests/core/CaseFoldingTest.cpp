/*
 * Pins down the text rules behind output names: upper-casing as an NTFS volume does it, the
 * wildcard pattern for the files MRT writes, and the whitespace handling inside those names. The
 * first two run from tables of cases, each comparing one call's result with literal text. The
 * cases are independent and touch no disk.
 */
#include "core/target/CaseFolding.h"
#include "TextDiff.h"
#include "core/plan/PlanBuilder.h"
#include "core/target/OutputNames.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct FoldCase {
    const char* name;
    const char* text;
    const char* folded;
    friend void PrintTo(const FoldCase& c, std::ostream* os) { *os << c.name; }
};

class NtfsFoldingTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(NtfsFoldingTest, FoldsAsTheVolumesUpCaseTable) {
    EXPECT_EQ(FoldCaseAsNtfs(GetParam().text), GetParam().folded);
}

// The expected texts are UTF-8 bytes, and folding may change their length: long s and dotless i
// take two bytes each but fold to one-byte S and I, so four bytes become two. In "a\xC6" the
// unfinished sequence stays as it is while the letter before it still folds.
INSTANTIATE_TEST_SUITE_P(
    Cases, NtfsFoldingTest,
    ::testing::Values(
        FoldCase{"Ascii", "week01 a.hdf", "WEEK01 A.HDF"},
        FoldCase{"LatinOneAndGreek", "\xC3\xA9t\xC3\xA9 \xCE\xB1", "\xC3\x89T\xC3\x89 \xCE\x91"},
        // Letters of Latin Extended-B and IPA that earlier hand-made ranges left out.
        FoldCase{"HornedO", "\xC6\xA1", "\xC6\xA0"},                        // ơ Ơ
        FoldCase{"Schwa", "\xC9\x99", "\xC6\x8F"},                          // ə Ə
        FoldCase{"OpenE", "\xC9\x9B", "\xC6\x90"},                          // ɛ Ɛ
        FoldCase{"OpenO", "\xC9\x94", "\xC6\x86"},                          // ɔ Ɔ
        FoldCase{"HookedF", "\xC6\x92", "\xC6\x91"},                        // ƒ Ƒ
        FoldCase{"Ezh", "\xCA\x92", "\xC6\xB7"},                            // ʒ Ʒ
        FoldCase{"DigraphLj", "\xC7\x89", "\xC7\x87"},                      // ǉ Ǉ
        FoldCase{"DigraphNj", "\xC7\x8C", "\xC7\x8A"},                      // ǌ Ǌ
        FoldCase{"DigraphDz", "\xC7\xB3", "\xC7\xB1"},                      // ǳ Ǳ
        FoldCase{"TitleCaseDigraphToCapital", "\xC7\x85", "\xC7\x84"},      // ǅ Ǆ
        FoldCase{"LongSAndDotlessI", "\xC5\xBF\xC4\xB1", "SI"},             // ſ ı
        FoldCase{"GreekWithSubscriptIota", "\xE1\xBE\x80", "\xE1\xBE\x88"}, // ᾀ ᾈ
        FoldCase{"GeorgianAndFullwidth", "\xE2\xB4\x80\xEF\xBD\x81", "\xE1\x82\xA0\xEF\xBC\xA1"},
        // No simple mapping, or one beyond the Basic Multilingual Plane: unchanged.
        FoldCase{"SharpSAndLigatureStay", "\xC3\x9F\xEF\xAC\x80", "\xC3\x9F\xEF\xAC\x80"},
        FoldCase{"DeseretBeyondThePlaneStays", "\xF0\x90\x90\xA8", "\xF0\x90\x90\xA8"},
        FoldCase{"CapitalsStay", "\xC4\x80\xC4\x82", "\xC4\x80\xC4\x82"}, // Ā Ă in a pair range
        FoldCase{"BrokenUtf8Stays", "a\xC6", "A\xC6"}),
    test::CaseName());

struct WrittenCase {
    const char* name;
    const char* outputValue; // OUTPUT_FILENAME's value
    const char* pattern;
    friend void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }
};

class OutputPatternTest : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(OutputPatternTest, MatchesTheNamesMrtWrites) {
    EXPECT_EQ(OutputPattern(GetParam().outputValue), GetParam().pattern);
}

// The folder goes, whichever slash ends it, and so do the quotes around the value. Blanks at the
// start are stripped, each inner blank becomes an underscore, and ".*" is put before the
// extension: "B _2__res.tif" gives B__2__res.*.tif, its first underscore coming from the blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPatternTest,
    ::testing::Values(WrittenCase{"FullPath", "/data/modis/w1/A_res.tif", "A_res.*.tif"},
                      WrittenCase{"WindowsPath", "D:\\modis\\w1\\A_res.tif", "A_res.*.tif"},
                      WrittenCase{"InnerBlanks", "\"B _2__res.tif\"", "B__2__res.*.tif"},
                      WrittenCase{"LeadingBlanksStripped", "\"  A_res.tif\"", "A_res.*.tif"},
                      WrittenCase{"LeadingTabStripped", "\"\t A b_res.tif\"", "A_b_res.*.tif"},
                      WrittenCase{"StartsWithADash", "-RF_res.tif", "-RF_res.*.tif"}),
    test::CaseName());

TEST(MrtWrittenName, StripsTheEndsAndTurnsInnerWhitespaceIntoUnderscores) {
    // Tab and vertical tab count as whitespace just as a space does, both at the ends and inside
    // the name.
    EXPECT_EQ(MrtWrittenName(" \t a b\tc\vd \t"), "a_b_c_d");
    EXPECT_EQ(MrtWrittenName("plain"), "plain");
    EXPECT_EQ(MrtWrittenName(" \t "), "");
}

} // namespace
} // namespace quarvel
