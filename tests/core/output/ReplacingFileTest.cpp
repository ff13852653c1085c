/*
 * Feeds texts to a ReplacingFile over an in-memory file system that logs the calls it receives, so
 * a case can state the exact sequence of creates, appends, reads, renames and removals. Two
 * table-driven tests pass the text part by part through piece() and written() and finish with
 * commit(). The first keeps the earlier file's bytes hidden, so its texts go through
 * /w/out.partial; the second shows them, so equal text can be recognised. Both then compare the
 * log and the content of /w/out, and check that the temporary file is gone. A separate test covers
 * the one-call Write.
 */
#include "core/output/ReplacingFile.h"

#include "../MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {
namespace {

// A file system in memory that logs each call a replacing file makes, and fails the write
// that it is told to.
class LoggingFileSystem : public test::MemoryFileSystem {
public:
    std::size_t failingWrite = 0; // 1 for the first write; 0 for none

    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding) override {
        // Logged before the failure check, so a write that fails still has its entry. The entry
        // holds the size and not the text, which keeps the expected lists short for pieces of a
        // mebibyte.
        calls.push_back(std::string(mode == WriteMode::Create ? "create " : "append ") + path +
                        " " + std::to_string(text.size()));
        // Creates and appends share one count: with failingWrite 2 the create succeeds and the
        // first append throws. The count is at least 1 here, so 0 matches no write. Throwing
        // before the base call means the failed piece is not stored.
        if (++writes_ == failingWrite) {
            throw BatchError("The disk is full", path);
        }
        MemoryFileSystem::write(path, text, mode, encoding);
    }
    void makeExecutable(const std::string& path) override {
        calls.push_back("executable " + path);
        MemoryFileSystem::makeExecutable(path);
    }
    void replace(const std::string& from, const std::string& to) override {
        calls.push_back("replace " + from + " " + to);
        // The qualified call goes past the override below, so no second "rename" entry is logged.
        // In memory both ways of putting a file in place have the same effect, and only the log
        // tells them apart.
        MemoryFileSystem::rename(from, to);
    }
    void rename(const std::string& from, const std::string& to) override {
        calls.push_back("rename " + from + " " + to);
        MemoryFileSystem::rename(from, to);
    }
    void remove(const std::string& path) override {
        calls.push_back("remove " + path);
        MemoryFileSystem::remove(path);
    }
    // Shows a file's bytes only when told to, as the disk does off Windows.
    std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                         std::size_t size) const override {
        // Returns before logging, so a read tried while the bytes are hidden leaves no trace in
        // calls.
        if (!showsBytes) {
            return std::nullopt;
        }
        calls.push_back("read " + path + " " + std::to_string(offset) + " " + std::to_string(size));
        // An offset equal to the size is let through, since substr gives an empty string there;
        // beyond it substr would throw. Reading 1 byte at offset 3 thus gives "" for "abc" but "d"
        // for "abcdef", which tells whether the file goes on.
        if (!hasFile(path) || offset > file(path).size()) {
            return std::nullopt;
        }
        return file(path).substr(static_cast<std::size_t>(offset), size);
    }

    bool showsBytes = false;
    // Mutable because readBytes is const and still has to log.
    mutable std::vector<std::string> calls;

private:
    std::size_t writes_ = 0;
};

// 1 048 576 bytes, the amount of held text at which the cases expect a piece to be written.
constexpr std::size_t MiB = std::size_t{1} << 20;

struct ReplacingCase {
    const char* name;
    ReplacingFile::Options options;
    // The sizes of the parts appended one after another, written() after each.
    std::vector<std::size_t> parts;
    std::size_t failingWrite;
    // The whole log in order, so an extra call fails the case as much as a missing one.
    std::vector<std::string> calls;
};

class ReplacingFileTest : public ::testing::TestWithParam<ReplacingCase> {};

// Sets inPieces for the tests that feed a text part by part, and leaves the encoding at its
// default.
ReplacingFile::Options With(bool executable, ReplacingFile::Target target) {
    ReplacingFile::Options options;
    options.executable = executable;
    options.target = target;
    options.inPieces = true;
    return options;
}

TEST_P(ReplacingFileTest, WritesUnderTheTemporaryNameAndPutsItInPlace) {
    const ReplacingCase& c = GetParam();
    LoggingFileSystem fs;
    fs.failingWrite = c.failingWrite;
    fs.addFolder("/w");
    fs.addFile("/w", "out", "earlier");
    std::string expected;
    // Covers everything up to commit(), because a failing write may surface in written() or only
    // at the end, when a short text is first written.
    try {
        // Declared inside the try block so that it is destroyed, normally or by unwinding, before
        // the log and the files are checked.
        ReplacingFile file(fs, "/w/out", c.options);
        for (const std::size_t size : c.parts) {
            file.piece().append(size, 'x');
            expected.append(size, 'x');
            // Parts are not cut at the threshold: MiB - 1 bytes stay held, and 2 more give a
            // single write of MiB + 1.
            file.written();
        }
        file.commit();
    } catch (const BatchError& error) {
        // The error names the temporary file, the path that was being written. The text gathered
        // so far no longer counts, so the expected content goes back to the earlier one.
        EXPECT_EQ(error.subject(), "/w/out.partial");
        expected = "earlier";
    }
    EXPECT_EQ(fs.calls, c.calls);
    EXPECT_EQ(fs.file("/w/out"), expected) << "the earlier file stays until the new one is whole";
    EXPECT_FALSE(fs.hasFile("/w/out.partial"));
}

// A text that ends exactly on the threshold gets no empty append, while an empty text still
// creates a file of 0 bytes. The executable mark is set on the temporary file after the last write
// and before the replace, so the file has it when it takes its final name. In the two failing rows
// the remove is the last call: neither replace nor rename may follow a failed write.
INSTANTIATE_TEST_SUITE_P(
    Writes, ReplacingFileTest,
    ::testing::Values(ReplacingCase{"EmptyText",
                                    With(false, ReplacingFile::Target::UserFile),
                                    {},
                                    0,
                                    {"create /w/out.partial 0", "replace /w/out.partial /w/out"}},
                      ReplacingCase{"SmallPartsInOneWrite",
                                    With(false, ReplacingFile::Target::UserFile),
                                    {10, 20, 30},
                                    0,
                                    {"create /w/out.partial 60", "replace /w/out.partial /w/out"}},
                      ReplacingCase{"PiecesOfAboutAMebibyte",
                                    With(false, ReplacingFile::Target::UserFile),
                                    {MiB - 1, 2, MiB, 5},
                                    0,
                                    {"create /w/out.partial " + std::to_string(MiB + 1),
                                     "append /w/out.partial " + std::to_string(MiB),
                                     "append /w/out.partial 5", "replace /w/out.partial /w/out"}},
                      ReplacingCase{"NothingLeftAfterTheLastPiece",
                                    With(false, ReplacingFile::Target::UserFile),
                                    {MiB},
                                    0,
                                    {"create /w/out.partial " + std::to_string(MiB),
                                     "replace /w/out.partial /w/out"}},
                      ReplacingCase{"ExecutableBeforeItIsInPlace",
                                    With(true, ReplacingFile::Target::UserFile),
                                    {3},
                                    0,
                                    {"create /w/out.partial 3", "executable /w/out.partial",
                                     "replace /w/out.partial /w/out"}},
                      ReplacingCase{"OwnFileRenamedOverAnything",
                                    With(false, ReplacingFile::Target::OwnFile),
                                    {3},
                                    0,
                                    {"create /w/out.partial 3", "rename /w/out.partial /w/out"}},
                      ReplacingCase{"FailedLaterPieceRemovesTheTemporary",
                                    With(true, ReplacingFile::Target::UserFile),
                                    {MiB, MiB},
                                    2,
                                    {"create /w/out.partial " + std::to_string(MiB),
                                     "append /w/out.partial " + std::to_string(MiB),
                                     "remove /w/out.partial"}},
                      ReplacingCase{"FailedOnlyWriteRemovesTheTemporary",
                                    With(false, ReplacingFile::Target::UserFile),
                                    {3},
                                    1,
                                    {"create /w/out.partial 3", "remove /w/out.partial"}}),
    [](const ::testing::TestParamInfo<ReplacingCase>& info) { return info.param.name; });

// Even a text given whole goes through the temporary name. The encoding is looked up under the
// final name, so it has to survive the move.
TEST(ReplacingFileWhole, WritesTheTextInOneGoInTheGivenEncoding) {
    LoggingFileSystem fs;
    fs.addFolder("/w");
    ReplacingFile::Options options;
    options.encoding = TextEncoding::Console;
    ReplacingFile::Write(fs, "/w/out", "text", options);
    EXPECT_EQ(fs.calls, (std::vector<std::string>{"create /w/out.partial 4",
                                                  "replace /w/out.partial /w/out"}));
    EXPECT_EQ(fs.file("/w/out"), "text");
    EXPECT_EQ(fs.encodingOf("/w/out"), TextEncoding::Console);
}

// A text equal to the file it replaces leaves that file as it is; the first piece that
// differs begins the temporary file with the equal bytes before it, read back from the file.
struct UnchangedCase {
    const char* name;
    std::string earlier; // what the file held; "" for no file at all
    std::vector<std::string> parts;
    bool executable;
    std::vector<std::string> calls;
};

class UnchangedTextTest : public ::testing::TestWithParam<UnchangedCase> {};

TEST_P(UnchangedTextTest, LeavesAnEqualFileAndCopiesTheEqualStartOfAnother) {
    const UnchangedCase& c = GetParam();
    LoggingFileSystem fs;
    // Turns on the comparison with the earlier file, and with it the "read" entries in the log.
    fs.showsBytes = true;
    fs.addFolder("/w");
    if (!c.earlier.empty()) {
        fs.addFile("/w", "out", c.earlier);
    }
    std::string text;
    {
        // The enclosing block ends the object's life before the checks below look at the file
        // system.
        ReplacingFile file(fs, "/w/out", With(c.executable, ReplacingFile::Target::UserFile));
        for (const std::string& part : c.parts) {
            file.piece() += part;
            text += part;
            file.written();
        }
        file.commit();
    }
    EXPECT_EQ(fs.calls, c.calls);
    EXPECT_EQ(fs.file("/w/out"), text);
    // Holds also where nothing is written: the mark is then set on /w/out itself.
    EXPECT_EQ(fs.isExecutable("/w/out"), c.executable);
    EXPECT_FALSE(fs.hasFile("/w/out.partial"));
}

// Just reaches the threshold, so it is compared as a piece of its own, apart from the text after
// it.
const std::string Mebibyte(MiB, 'x');
const std::string M = std::to_string(MiB);

// Each piece is compared with as many bytes at its own offset, so "abc" reads 3 bytes at 0. If all
// were equal, 1 byte is asked for at the end, here at 3, to see whether the earlier file goes on.
// With "abcdef" it does, so the 3 equal bytes are read back and created under the temporary name.
// In LaterPieceDiffers the comparison at offset MiB fails, so the first MiB bytes are read again
// and created, then the 3 new ones appended. An empty text has only the end check, 1 byte at 0.
INSTANTIATE_TEST_SUITE_P(
    Compared, UnchangedTextTest,
    ::testing::Values(
        UnchangedCase{
            "SameTextWritesNothing", "abc", {"abc"}, false, {"read /w/out 0 3", "read /w/out 3 1"}},
        UnchangedCase{"SameScriptIsOnlyMadeExecutable",
                      "abc",
                      {"abc"},
                      true,
                      {"read /w/out 0 3", "read /w/out 3 1", "executable /w/out"}},
        UnchangedCase{"SameTextInPieces",
                      Mebibyte + "abc",
                      {Mebibyte, "abc"},
                      false,
                      {"read /w/out 0 " + M, "read /w/out " + M + " 3",
                       "read /w/out " + std::to_string(MiB + 3) + " 1"}},
        UnchangedCase{
            "NoEarlierFile",
            "",
            {"abc"},
            false,
            {"read /w/out 0 3", "create /w/out.partial 3", "replace /w/out.partial /w/out"}},
        UnchangedCase{"LaterPieceDiffers",
                      Mebibyte + "old",
                      {Mebibyte, "new"},
                      false,
                      {"read /w/out 0 " + M, "read /w/out " + M + " 3", "read /w/out 0 " + M,
                       "create /w/out.partial " + M, "append /w/out.partial 3",
                       "replace /w/out.partial /w/out"}},
        UnchangedCase{"EarlierFileGoesOnPastTheText",
                      "abcdef",
                      {"abc"},
                      true,
                      {"read /w/out 0 3", "read /w/out 3 1", "read /w/out 0 3",
                       "create /w/out.partial 3", "executable /w/out.partial",
                       "replace /w/out.partial /w/out"}},
        UnchangedCase{
            "EmptyTextOverAFile",
            "abc",
            {},
            false,
            {"read /w/out 0 1", "create /w/out.partial 0", "replace /w/out.partial /w/out"}}),
    [](const ::testing::TestParamInfo<UnchangedCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
