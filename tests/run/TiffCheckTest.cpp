/*
 * Tests TiffProblemOf, which returns an empty string for a complete TIFF and otherwise a phrase
 * saying what is wrong. TinyTiff builds small files in several layouts; these must pass whole and
 * fail at every shorter length. Further cases cut or hand-write bytes and compare the exact
 * phrase, including the byte ranges it reports. The last test patches a good file so that its
 * directories form a loop.
 */
#include "run/TiffCheck.h"
#include "tests/common/TinyTiff.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::TinyTiff;
using test::TinyTiffShape;

struct Shape {
    const char* name;
    TinyTiffShape shape;
};

class WholeTiff : public ::testing::TestWithParam<Shape> {};

TEST_P(WholeTiff, IsWholeAndEveryShorterCopyIsNot) {
    const std::string tiff = TinyTiff(GetParam().shape);
    EXPECT_EQ(TiffProblemOf(tiff), "");
    // Tries every length from 0 to one byte short. This needs the file's last byte to belong to
    // something the directory points at; with padding at the end, the longest cuts would still be
    // whole.
    for (std::size_t cut = 0; cut < tiff.size(); ++cut) {
        EXPECT_NE(TiffProblemOf(tiff.substr(0, cut)), "") << "cut to " << cut << " bytes";
    }
}

// With one strip, its offset and length fit in the directory entry itself; with three in a classic
// file they need arrays stored elsewhere, so both ways of reading them are covered.
INSTANTIATE_TEST_SUITE_P(
    Shapes, WholeTiff,
    ::testing::Values(Shape{"ClassicLittleEndian", {4, 3, false, false, false, ""}},
                      Shape{"ClassicBigEndian", {4, 3, true, false, false, ""}},
                      Shape{"BigTiffLittleEndian", {4, 3, false, true, false, ""}},
                      Shape{"BigTiffBigEndian", {4, 3, true, true, false, ""}},
                      Shape{"OneStripHeldInTheEntry", {16, 1, false, false, false, ""}},
                      Shape{"Tiled", {16, 2, true, false, true, ""}},
                      Shape{"WithDescription", {4, 2, false, false, false, "STANDIN b01"}}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

struct Broken {
    const char* name;
    std::string bytes;
    std::string problem;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the type. It
// makes a failure show the case's name instead of raw bytes.
void PrintTo(const Broken& broken, std::ostream* out) {
    *out << broken.name;
}
void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class BrokenTiff : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenTiff, SaysWhatIsMissing) {
    EXPECT_EQ(TiffProblemOf(GetParam().bytes), GetParam().problem);
}

// Each of these ends with two blocks of 100 bytes. Block 2 therefore spans size - 100 to size and
// block 1 spans size - 200 to size - 100, which is how the expected ranges below are worked out.
const std::string Classic = TinyTiff({100, 2, false, false, false, ""});
const std::string Big = TinyTiff({100, 2, true, true, false, ""});
const std::string Tiles = TinyTiff({100, 2, false, false, true, ""});

// The count must not exceed the size: the unsigned subtraction would wrap and return the text
// uncut.
std::string Cut(const std::string& bytes, std::size_t less) {
    return bytes.substr(0, bytes.size() - less);
}

// Literals with zero bytes pass their length, or the string would stop at the first zero. The
// directory range 8 to 122 is a 2-byte count, 9 entries of 12 bytes and a 4-byte next offset, all
// after the 8-byte header; HeaderOnly cannot read the count, so it reports only 8 to 10. Cutting
// 150 bytes removes strip 2 and half of strip 1, and the first one damaged is named. The
// self-pointing directory has no strips, and that is reported ahead of its loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTiff,
    ::testing::Values(
        Broken{"Empty", "", "it is empty"},
        Broken{"ShorterThanItsHeader", "II*", "it ends inside the TIFF header"},
        Broken{"NotATiff", "STANDIN GTIFF\n", "it is not a TIFF (no byte-order mark)"},
        Broken{"UnknownVersion", std::string("II\x07\0\x08\0\0\0", 8),
               "it is not a TIFF (version 7)"},
        Broken{"HeaderOnly", Classic.substr(0, 8),
               "it ends at byte 8, inside image directory 1 (bytes 8 to 10)"},
        Broken{"DirectoryCut", Classic.substr(0, 20),
               "it ends at byte 20, inside image directory 1 (bytes 8 to 122)"},
        Broken{"LastStripCut", Cut(Classic, 1),
               "it ends at byte " + std::to_string(Classic.size() - 1) +
                   ", inside strip 2 of "
                   "image directory 1 (bytes " +
                   std::to_string(Classic.size() - 100) + " to " + std::to_string(Classic.size()) +
                   ")"},
        Broken{"BigTiffStripCut", Cut(Big, 150),
               "it ends at byte " + std::to_string(Big.size() - 150) +
                   ", inside strip 1 of "
                   "image directory 1 (bytes " +
                   std::to_string(Big.size() - 200) + " to " + std::to_string(Big.size() - 100) +
                   ")"},
        Broken{"TileCut", Cut(Tiles, 1),
               "it ends at byte " + std::to_string(Tiles.size() - 1) +
                   ", inside tile 2 of "
                   "image directory 1 (bytes " +
                   std::to_string(Tiles.size() - 100) + " to " + std::to_string(Tiles.size()) +
                   ")"},
        Broken{"NoImageDirectory", std::string("MM\0*\0\0\0\0", 8), "it holds no image directory"},
        Broken{"DirectoryPointingToItself",
               // One entry (a width), then the directory's own offset as the next one.
               std::string("II*\0\x08\0\0\0\x01\0\x00\x01\x04\0\x01\0\0\0\x04\0\0\0\x08\0\0\0", 26),
               "image directory 1 names no strip or tile"}),
    [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(TiffCheck, ADirectoryChainThatLoopsIsRefused) {
    std::string tiff = TinyTiff({4, 1, false, false, false, ""});
    // The next-directory offset at the end of the first directory: point it back at itself.
    const std::size_t entries = 9;
    // Header, entry count and nine entries give 8 + 2 + 108 = 118. The 9 must match what TinyTiff
    // writes for this shape, or the patch lands on other bytes.
    const std::size_t next = 8 + 2 + entries * 12;
    // The file is little-endian and this is its only directory, so the offset was zero. Setting
    // the low byte to 8 makes it point at the first directory, right after the header.
    tiff[next] = 8;
    EXPECT_EQ(TiffProblemOf(tiff), "its image directories run in a loop");
}

} // namespace
} // namespace quarvel
