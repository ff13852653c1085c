/*
 * Exercises file operations and the folder lock against a real tree in the system's temporary
 * folder. Each DiskFileSystemTest object owns a fresh root with a tree below it; tests plant
 * entries there with standard-library calls, act through DiskFileSystem with backslash paths, then
 * read the result back without it. Refusals are caught as BatchError and compared by problem and
 * subject, and snapshots of the whole root show whether a refused call changed something. Off
 * Windows, some lock tests fork child processes that must be ended and waited for. The tests of
 * limits and measures need no folder.
 */
#include "core/disk/DiskFileSystem.h"
#include "TextDiff.h"
#include "core/BatchError.h"
#include "core/output/ReplacingFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#else
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quarvel {
namespace {

namespace fs = std::filesystem;

const char* const LinkRefusal = "A symbolic link stands where the run must write a file";
const char* const FolderRefusal =
    "Something other than a regular file stands where the run must write a file (a folder)";

// Binary mode keeps "\r\n" as written, so comparisons see the exact bytes. A file that cannot be
// opened reads as empty text.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// bytes are there for the next call to read.
void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

long ThisProcess() {
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

// A fresh folder under the system's temporary folder, removed afterwards; its text ends with
// the "\" that the folder picker leaves, and paths below it are built with "\" as a run does.
class DiskFileSystemTest : public ::testing::Test {
protected:
    DiskFileSystemTest() {
        std::random_device seed;
        // The random number keeps test processes that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() / ("quarvel-fs-test-" + std::to_string(seed()));
        fs::create_directories(root / "tree");
        // Off Windows a backslash is an ordinary character in a file name, so the tests that look
        // for their files under root/tree also prove that DiskFileSystem turns it into a
        // separator.
        source = (root / "tree").string() + "\\";
    }
    ~DiskFileSystemTest() override {
        std::error_code ignored;
        // The overload taking an error code reports failure through it, because an exception
        // leaving a destructor would end the whole test program.
        fs::remove_all(root, ignored);
    }

    fs::path root;
    std::string source; // root/tree; root itself stands for what lies outside the tree
    DiskFileSystem disk;
};

// Runs `step`, which must throw BatchError, and gives back the error.
BatchError Thrown(const std::function<void()>& step) {
    try {
        step();
    } catch (const BatchError& e) {
        return e;
    }
    // This records the failure without stopping the test. The error returned next carries a text
    // that no test expects, so the caller's comparisons fail as well.
    ADD_FAILURE() << "no BatchError thrown";
    return BatchError("nothing thrown", "");
}

// Something planted at the name the run writes next: under `tree`, at `name`, with `outside`
// a folder beyond the tree for links to point into.
struct Plant {
    // The name becomes part of the generated test name, so it must be unique and hold only letters
    // and digits.
    const char* name;
    std::function<void(const fs::path& tree, const std::string& name, const fs::path& outside)>
        make;
    // The exact problem text that each of the operations must report for this entry.
    const char* refusal;
    friend void PrintTo(const Plant& plant, std::ostream* os) { *os << plant.name; }
};

enum class Operation { Create, Append, MakeExecutable, Replace };

const char* NameOf(Operation operation) {
    switch (operation) {
    case Operation::Create:
        return "Create";
    case Operation::Append:
        return "Append";
    case Operation::MakeExecutable:
        return "MakeExecutable";
    case Operation::Replace:
        return "Replace";
    }
    return "";
}

void PrintTo(Operation operation, std::ostream* os) {
    *os << NameOf(operation);
}

// On Windows the list holds only the folder; the links and the named pipe are added on other
// systems.
std::vector<Plant> Plants() {
    std::vector<Plant> plants = {
        {"Folder",
         [](const fs::path& tree, const std::string& name, const fs::path&) {
             fs::create_directory(tree / name);
         },
         FolderRefusal},
    };
#ifndef _WIN32
    plants.push_back({"LinkToAGranule",
                      [](const fs::path& tree, const std::string& name, const fs::path&) {
                          Put(tree / "b.hdf", "granule");
                          // A relative target is resolved from the folder holding the link, so
                          // this one points at the granule beside it.
                          fs::create_symlink("b.hdf", tree / name);
                      },
                      LinkRefusal});
    plants.push_back({"LinkOutOfTheTree",
                      [](const fs::path& tree, const std::string& name, const fs::path& outside) {
                          Put(outside / "profile", "keep me");
                          // The target lies outside the tree but still under the root that the
                          // snapshot covers, so a write that followed the link would show.
                          fs::create_symlink(outside / "profile", tree / name);
                      },
                      LinkRefusal});
    plants.push_back({"LinkToAFolder",
                      [](const fs::path& tree, const std::string& name, const fs::path& outside) {
                          fs::create_directory(outside / "elsewhere");
                          fs::create_directory_symlink(outside / "elsewhere", tree / name);
                      },
                      LinkRefusal});
    plants.push_back({"DanglingLink",
                      [](const fs::path& tree, const std::string& name, const fs::path& outside) {
                          // Nothing exists at the target. A check that follows links would report
                          // the name as free, and a write through it would create "planted"
                          // outside the tree, where the snapshot would show it as a new entry.
                          fs::create_symlink(outside / "planted", tree / name);
                      },
                      LinkRefusal});
    plants.push_back(
        {"NamedPipe",
         [](const fs::path& tree, const std::string& name, const fs::path&) {
             // ASSERT_EQ returns from the function it stands in, which works here because the
             // lambda returns void. It ends the lambda only, not the test.
             ASSERT_EQ(::mkfifo((tree / name).c_str(), 0644), 0);
         },
         "Something other than a regular file stands where the run must write a file (a named "
         "pipe)"});
#endif
    return plants;
}

// Every entry below `folder` with what a file holds and its permissions, or where a link
// points, so that a test sees anything the refused operation changed.
std::string Snapshot(const fs::path& folder) {
    std::ostringstream out;
    std::vector<fs::path> entries;
    // By default this iterator does not descend through links to folders, so such a link is listed
    // as one entry and its target's contents are not repeated under it.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    // Directory order is unspecified, so without sorting two snapshots of the same tree could
    // differ.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& path : entries) {
        // The status is that of the entry itself. A call that follows links would describe the
        // target and would hide a link being replaced by a file.
        const fs::file_status status = fs::symlink_status(path);
        out << path.string() << " " << static_cast<int>(status.type()) << " "
            << static_cast<int>(status.permissions());
        if (fs::is_symlink(status)) {
            out << " -> " << fs::read_symlink(path).string();
        } else if (fs::is_regular_file(status)) {
            // Only regular files are opened: reading a named pipe that has no writer would block
            // the test.
            out << " = " << Slurp(path);
        }
        out << "\n";
    }
    return out.str();
}

class PlantedEntryTest : public DiskFileSystemTest,
                         public ::testing::WithParamInterface<std::tuple<Plant, Operation>> {};

TEST_P(PlantedEntryTest, IsRefusedAndLeftAsItIs) {
    const auto& [plant, operation] = GetParam();
    // The root plays the part of the outside folder, so whatever a plant puts beyond the tree is
    // still inside the snapshot.
    plant.make(root / "tree", "files.prm", root);
    if (operation == Operation::Replace) {
        // Replace needs a finished file to move. It is put there before the snapshot is taken, so
        // a refused replace must also leave this partial file where it was.
        Put(root / "tree" / "files.prm.partial", "written\r\n");
    }
    const std::string before = Snapshot(root);
    const std::string path = source + "files.prm";

    const BatchError e = Thrown([&] {
        if (operation == Operation::Replace) {
            disk.replace(path + ".partial", path);
        } else if (operation == Operation::MakeExecutable) {
            disk.makeExecutable(path);
        } else {
            disk.write(path, "written\r\n",
                       operation == Operation::Create ? WriteMode::Create : WriteMode::Append);
        }
    });
    EXPECT_EQ(e.problem(), plant.refusal);
    // For Replace too, the error names the destination and not the partial file.
    EXPECT_EQ(e.subject(), path);
    EXPECT_TRUE(test::SameText(before, Snapshot(root)));
}

// Each plant meets each operation: off Windows six plants and four operations give 24 tests, on
// Windows one plant gives four. The names are joined as in "DanglingLink_Append".
INSTANTIATE_TEST_SUITE_P(Writes, PlantedEntryTest,
                         ::testing::Combine(::testing::ValuesIn(Plants()),
                                            ::testing::Values(Operation::Create, Operation::Append,
                                                              Operation::MakeExecutable,
                                                              Operation::Replace)),
                         [](const ::testing::TestParamInfo<std::tuple<Plant, Operation>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

// The earlier text is longer than the new one on purpose: if Create wrote over it without emptying
// the file, the old tail would remain after "one".
TEST_F(DiskFileSystemTest, CreateEmptiesALongerFileAndAppendAddsToIt) {
    Put(root / "tree" / "files.prm", "a much longer earlier text\r\n");
    disk.write(source + "files.prm", "one\r\n", WriteMode::Create);
    disk.write(source + "files.prm", "two\r\n", WriteMode::Append);
    EXPECT_EQ(Slurp(root / "tree" / "files.prm"), "one\r\ntwo\r\n");
}

#ifndef _WIN32
// A modification long past, set on a file before it is written again, so that a write shows
// without waiting for the clock.
const fs::file_time_type LongAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

struct EarlierFileCase {
    const char* name;
    const char* earlier;
    const char* text;
    // Whether the modification time must move away from LongAgo.
    bool rewritten;
};

class CreateOverAnEarlierFile : public DiskFileSystemTest,
                                public ::testing::WithParamInterface<EarlierFileCase> {};

TEST_P(CreateOverAnEarlierFile, LeavesEqualBytesAndWritesOthersInPlace) {
    const EarlierFileCase& c = GetParam();
    const fs::path file = root / "tree" / "files.prm";
    Put(file, c.earlier);
    // This has to follow Put, which sets the time to now. Any later write moves it again, while a
    // file left alone keeps the old value.
    fs::last_write_time(file, LongAgo);
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    disk.write(source + "files.prm", c.text, WriteMode::Create);

    EXPECT_EQ(Slurp(file), c.text);
    EXPECT_EQ(fs::last_write_time(file) != LongAgo, c.rewritten);
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The same inode shows that the file was neither removed and created again nor replaced by
    // renaming another over it.
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in its place, not made anew";
}

// The cases differ in content, in length or in both. In two of them one text is the beginning of
// the other, so a comparison of just the shared part would wrongly take "one" and "one, two" for
// equal and skip the write.
INSTANTIATE_TEST_SUITE_P(
    Writes, CreateOverAnEarlierFile,
    ::testing::Values(
        EarlierFileCase{"SameBytes", "a\r\nb\r\n", "a\r\nb\r\n", false},
        EarlierFileCase{"SameLengthOtherBytes", "a\r\nb\r\n", "a\r\nc\r\n", true},
        EarlierFileCase{"LongerEarlierFile", "a much longer earlier text\r\n", "one\r\n", true},
        EarlierFileCase{"EarlierFileStartsTheText", "one\r\n", "one\r\ntwo\r\n", true},
        EarlierFileCase{"TextStartsTheEarlierFile", "one\r\ntwo\r\n", "one\r\n", true},
        EarlierFileCase{"EmptyText", "one\r\n", "", true}),
    [](const ::testing::TestParamInfo<EarlierFileCase>& info) { return info.param.name; });

TEST_F(DiskFileSystemTest, StampIsTheStandardLibrarysModification) {
    // Records and the granule cache of earlier runs hold stamps as std::filesystem gave them.
    const fs::path file = root / "tree" / "a.hdf";
    Put(file, "12345");
    const std::optional<FileStamp> stamp = disk.stamp(source + "a.hdf");
    // The test must stop here when there is no stamp, since reading through an empty optional is
    // undefined.
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);
    // The count is in nanoseconds from the epoch of the library's own file clock, so it must not
    // be taken for Unix time.
    EXPECT_EQ(stamp->modified, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   fs::last_write_time(file).time_since_epoch())
                                   .count());
    fs::create_directory(root / "tree" / "folder");
    // A folder yields no stamp, just like a name where nothing exists.
    EXPECT_FALSE(disk.stamp(source + "folder"));
    EXPECT_FALSE(disk.stamp(source + "missing"));
}

// The script's replace-by-rename path: a script that would not change is left as it is, and
// whatever other kind of entry stands at its name is still refused, even one showing the
// very bytes the run would write.
struct ScriptOverCase {
    const char* name;
    std::function<void(const fs::path& tree, const fs::path& outside)> make;
    const char* refusal; // nullptr when the write succeeds
    // Read only when the write succeeds; a refused case is judged by the snapshot instead.
    bool rewritten;
};

class ScriptOverAnEarlierEntry : public DiskFileSystemTest,
                                 public ::testing::WithParamInterface<ScriptOverCase> {};

const char* const ScriptText = "#!/bin/sh\nresample -p a.prm\n";

TEST_P(ScriptOverAnEarlierEntry, KeepsAnEqualScriptAndRefusesAnythingElse) {
    const ScriptOverCase& c = GetParam();
    c.make(root / "tree", root);
    const fs::path script = root / "tree" / "run.sh";
    // Setting the time follows links, so it would alter the target of a planted link. Only a
    // regular file standing at the name itself is dated back.
    if (fs::is_regular_file(fs::symlink_status(script))) {
        fs::last_write_time(script, LongAgo);
    }
    // Taken after the time is set and before the write, so it describes exactly what the refused
    // call finds.
    const std::string before = Snapshot(root);
    ReplacingFile::Options options;
    options.executable = true;

    if (c.refusal != nullptr) {
        const BatchError e =
            Thrown([&] { ReplacingFile::Write(disk, source + "run.sh", ScriptText, options); });
        EXPECT_EQ(e.problem(), c.refusal);
        // The comparison also proves that a refused write leaves no partial file behind, since
        // that would be an additional entry.
        EXPECT_TRUE(test::SameText(before, Snapshot(root)));
        return;
    }
    ReplacingFile::Write(disk, source + "run.sh", ScriptText, options);
    EXPECT_EQ(Slurp(script), ScriptText);
    EXPECT_EQ(fs::last_write_time(script) != LongAgo, c.rewritten);
    // The planted scripts are created without the execute permission, so this must hold even when
    // equal text is left unwritten. Changing permissions does not move the modification time,
    // which is why both expectations can be met together.
    EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(root / "tree" / "run.sh.partial"));
}

// "SameScriptAndMore" begins with the very text to be written, so the comparison must notice the
// additional line. The link leads to equal bytes, so a check that read through it before looking
// at the kind of entry would accept it.
INSTANTIATE_TEST_SUITE_P(
    Writes, ScriptOverAnEarlierEntry,
    ::testing::Values(ScriptOverCase{"SameScript",
                                     [](const fs::path& tree, const fs::path&) {
                                         Put(tree / "run.sh", ScriptText);
                                     },
                                     nullptr, false},
                      ScriptOverCase{"OtherScript",
                                     [](const fs::path& tree, const fs::path&) {
                                         Put(tree / "run.sh", "#!/bin/sh\nresample -p b.prm\n");
                                     },
                                     nullptr, true},
                      ScriptOverCase{"SameScriptAndMore",
                                     [](const fs::path& tree, const fs::path&) {
                                         Put(tree / "run.sh", std::string(ScriptText) + "exit 1\n");
                                     },
                                     nullptr, true},
                      ScriptOverCase{"LinkToTheSameBytes",
                                     [](const fs::path& tree, const fs::path& outside) {
                                         Put(outside / "same.sh", ScriptText);
                                         fs::create_symlink(outside / "same.sh", tree / "run.sh");
                                     },
                                     LinkRefusal, false},
                      ScriptOverCase{
                          "NamedPipe",
                          [](const fs::path& tree, const fs::path&) {
                              ASSERT_EQ(::mkfifo((tree / "run.sh").c_str(), 0644), 0);
                          },
                          "Something other than a regular file stands where the run must write a "
                          "file (a named pipe)",
                          false}),
    [](const ::testing::TestParamInfo<ScriptOverCase>& info) { return info.param.name; });
#endif

// A file already standing at the new name is replaced, not reported as an error.
TEST_F(DiskFileSystemTest, RenameReplacesTheFileAtTheNewName) {
    Put(root / "tree" / "files.prm.new", "new\r\n");
    Put(root / "tree" / "files.prm", "old\r\n");
    disk.rename(source + "files.prm.new", source + "files.prm");
    EXPECT_EQ(Slurp(root / "tree" / "files.prm"), "new\r\n");
    EXPECT_FALSE(fs::exists(root / "tree" / "files.prm.new"));
}

// One call finds an earlier script and the other finds the name free; both must end with the new
// text in place and the partial name gone.
TEST_F(DiskFileSystemTest, ReplacePutsTheFileInPlaceOfAFileOrOfNothing) {
    Put(root / "tree" / "a.sh.partial", "new\n");
    Put(root / "tree" / "a.sh", "old\n");
    Put(root / "tree" / "b.sh.partial", "first\n");
    disk.replace(source + "a.sh.partial", source + "a.sh");
    disk.replace(source + "b.sh.partial", source + "b.sh");
    EXPECT_EQ(Slurp(root / "tree" / "a.sh"), "new\n");
    EXPECT_EQ(Slurp(root / "tree" / "b.sh"), "first\n");
    EXPECT_FALSE(fs::exists(root / "tree" / "a.sh.partial"));
    EXPECT_FALSE(fs::exists(root / "tree" / "b.sh.partial"));
}

TEST_F(DiskFileSystemTest, RenameOfAMissingFileNamesBothPaths) {
    const BatchError e = Thrown([&] { disk.rename(source + "gone.prm", source + "files.prm"); });
    // The missing source appears in the problem text and the destination is the subject, both
    // spelled with the backslashes the caller passed.
    EXPECT_EQ(e.problem(), "Cannot put \"" + source +
                               "gone.prm\" in the place of the file (No such file or directory)");
    EXPECT_EQ(e.subject(), source + "files.prm");
}

TEST_F(DiskFileSystemTest, RemoveTakesAFileAndPassesOverAMissingOne) {
    Put(root / "tree" / "files.prm", "x");
    disk.remove(source + "files.prm");
    EXPECT_FALSE(fs::exists(root / "tree" / "files.prm"));
    // The second call finds nothing to remove, and that counts as success.
    EXPECT_NO_THROW(disk.remove(source + "files.prm"));
}

#ifndef _WIN32
// Both links point at the same file outside the tree. Renaming over one must replace the link, and
// removing the other must delete the link, so the file they share keeps its text.
TEST_F(DiskFileSystemTest, RenameAndRemoveActOnALinkNotItsTarget) {
    Put(root / "profile", "keep me");
    fs::create_symlink(root / "profile", root / "tree" / "files.prm");
    fs::create_symlink(root / "profile", root / "tree" / "old.prm");
    Put(root / "tree" / "files.prm.new", "new");

    disk.rename(source + "files.prm.new", source + "files.prm");
    disk.remove(source + "old.prm");
    EXPECT_FALSE(fs::is_symlink(root / "tree" / "files.prm"));
    EXPECT_EQ(Slurp(root / "tree" / "files.prm"), "new");
    // Asks about the name itself without following a link that might still stand there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree" / "old.prm")));
    EXPECT_EQ(Slurp(root / "profile"), "keep me");
}
#endif

// The line a lock file holds: which process on which host, and since when (UTC).
const std::regex HolderLine(R"(pid (\d+) on (.+) since \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");

class FolderLockTest : public DiskFileSystemTest {
protected:
    fs::path lockFile() const { return root / "tree" / ".quarvel.lock"; }

    // The holder line in the lock file, checked for its form and for naming `pid`.
    std::string holderIn(long pid) const {
        std::string text = Slurp(lockFile());
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // Lines about job groups may follow the holder's line, so only the text before the first
        // line break is returned and matched.
        text = text.substr(0, text.find_first_of("\r\n"));
        std::smatch match;
        EXPECT_TRUE(std::regex_match(text, match, HolderLine)) << text;
        // When the line does not match, the result has no groups, so the size is tested before the
        // pid is taken from the first one.
        EXPECT_EQ(match.size() > 1 ? match[1].str() : "", std::to_string(pid)) << text;
        return text;
    }
};

TEST_F(FolderLockTest, SecondLockIsRefusedNamingTheHolder) {
    // The lock lasts as long as this object, so it has to be kept in a variable until the end of
    // the test.
    const auto held = disk.lockFolder(source);
    const std::string holder = holderIn(ThisProcess());

    // A second object in the same process must be refused as well, so the lock cannot depend on
    // the two contenders being different processes.
    DiskFileSystem other;
    const BatchError e = Thrown([&] { other.lockFolder(source); });
    EXPECT_EQ(e.problem(), "Another run is working on this folder (" + holder + ")");
    EXPECT_EQ(e.subject(), source);
    // The refused attempt must not have written its own line over the holder's.
    EXPECT_EQ(holderIn(ThisProcess()), holder);
}

TEST_F(FolderLockTest, ReleaseRemovesTheLockFileAndTheFolderCanBeTakenAgain) {
    // Giving up the returned object releases the lock and deletes its file at once.
    disk.lockFolder(source).reset();
    EXPECT_FALSE(fs::exists(lockFile()));
    {
        const auto again = disk.lockFolder(source);
        EXPECT_TRUE(fs::exists(lockFile()));
    }
    EXPECT_FALSE(fs::exists(lockFile()));
    // An iterator over an empty folder equals the end iterator, so this shows that nothing else
    // was left in the tree.
    EXPECT_EQ(fs::directory_iterator(root / "tree"), fs::directory_iterator());
}

// The file alone does not make the folder locked: no process holds this one, so its text is
// replaced and the folder is taken.
TEST_F(FolderLockTest, LockFileLeftWithoutAHolderIsTakenOver) {
    Put(lockFile(), "pid 999999 on a-crashed-host since 2001-01-01T00:00:00Z\n");
    const auto held = disk.lockFolder(source);
    // Called for the checks inside it; the returned line is not needed.
    holderIn(ThisProcess());
}

TEST_F(FolderLockTest, MissingFolderCannotBeLocked) {
    const BatchError e = Thrown([&] { disk.lockFolder(source + "missing\\"); });
    EXPECT_EQ(e.problem(), "Cannot lock the folder (No such file or directory)");
    EXPECT_EQ(e.subject(), source + "missing\\");
}

TEST_F(FolderLockTest, FolderAtTheLockFileNameIsRefused) {
    fs::create_directory(lockFile());
    const BatchError e = Thrown([&] { disk.lockFolder(source); });
    EXPECT_EQ(e.problem(), FolderRefusal);
    // The subject is the lock file's path, whereas a folder held by another run is reported under
    // the folder's own path.
    EXPECT_EQ(e.subject(), source + ".quarvel.lock");
}

#ifndef _WIN32
TEST_F(FolderLockTest, LinkAtTheLockFileNameIsRefusedAndItsTargetKept) {
    Put(root / "profile", "keep me");
    fs::create_symlink(root / "profile", lockFile());
    const BatchError e = Thrown([&] { disk.lockFolder(source); });
    EXPECT_EQ(e.problem(), LinkRefusal);
    EXPECT_EQ(e.subject(), source + ".quarvel.lock");
    EXPECT_EQ(Slurp(root / "profile"), "keep me");
}

// A child process takes the lock, reports through a pipe, then waits for the parent to close
// the other pipe (holding), or ends at once without giving the lock back (crashing), having
// recorded `groups` as its jobs' groups.
pid_t ChildTakingTheLock(const std::string& folder, bool crash, int& release,
                         const std::vector<std::uint64_t>& groups = {}) {
    // The child reports on "ready" that it has the lock and waits on "hold" until the parent lets
    // it go.
    int ready[2];
    int hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    // The child closes its own copy of the writing end of "hold". With that copy open, the read
    // loop below would never see the end of the pipe, and the child would wait for ever.
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        DiskFileSystem disk;
        auto lock = disk.lockFolder(folder);
        lock->noteJobGroups(groups);
        // _exit runs no destructors, so the lock object never releases and the lock file stays, as
        // after a killed run.
        if (crash) {
            ::_exit(0);
        }
        const char ok = 'k';
        if (::write(ready[1], &ok, 1) != 1) {
            ::_exit(1);
        }
        char ignored;
        // The parent sends nothing: read returns 0 once it closes its end, and that ends the loop.
        while (::read(hold[0], &ignored, 1) > 0) {
        }
        // The release has to be explicit here, because the _exit that follows would skip the
        // lock's destructor.
        lock.reset();
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char got = 0;
    // Waiting for the byte ensures that a holding child has the lock before the caller goes on. A
    // crashing child sends none, so its caller must wait for the process to end instead.
    if (!crash && ::read(ready[0], &got, 1) != 1) {
        ADD_FAILURE() << "the child took no lock";
    }
    ::close(ready[0]);
    // The caller now owns this descriptor and must close it; for a holding child, that is the
    // signal to give the lock back.
    release = hold[1];
    return child;
}

TEST_F(FolderLockTest, LockHeldByAnotherProcessIsRefusedNamingIt) {
    int release = -1;
    const pid_t child = ChildTakingTheLock(source, false, release);
    ASSERT_GT(child, 0);
    const std::string holder = holderIn(child);
    const BatchError e = Thrown([&] { disk.lockFolder(source); });
    EXPECT_EQ(e.problem(), "Another run is working on this folder (" + holder + ")");
    ::close(release);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for, so its release is complete by the time the file is looked
    // for.
    EXPECT_FALSE(fs::exists(lockFile()));
}

// A process in a group of its own that waits until it is stopped, as a job's program would.
pid_t JobProgram() {
    // Both processes call setpgid, since either may run first after the fork: whichever is
    // earlier, the group exists when this function returns, and its number equals the child's pid.
    // The caller must kill the child and wait for it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        while (true) {
            ::pause();
        }
    }
    ::setpgid(child, child);
    return child;
}

bool Alive(pid_t child) {
    // With WNOHANG, waitpid returns 0 while the child is still running. If the child has ended,
    // the call collects it, so its status cannot be asked for again.
    return ::waitpid(child, nullptr, WNOHANG) == 0;
}

// A run that was killed recorded its job's group: it is stopped before the folder is taken
// over, unless the record cannot be this group's (another host, another boot, a process
// started later under the same number).
struct LeftJobCase {
    const char* name;
    // Turns the text the crashed holder left into the text that the next run finds.
    std::function<std::string(const std::string& recorded)> edit;
    bool stopped;
};

class LeftJob : public FolderLockTest, public ::testing::WithParamInterface<LeftJobCase> {};

TEST_P(LeftJob, IsStoppedBeforeTheLockIsTakenOverOnlyWhenItIsTheGroupRecorded) {
    const pid_t job = JobProgram();
    ASSERT_GT(job, 0);
    int release = -1;
    // The job is a child of the test and not of the holder, so it outlives the holder and the test
    // can later collect its exit status.
    const pid_t holder =
        ChildTakingTheLock(source, true, release, {static_cast<std::uint64_t>(job)});
    ASSERT_GT(holder, 0);
    ::waitpid(holder, nullptr, 0);
    ::close(release);
    const std::string recorded = Slurp(lockFile());
    // Makes sure the record has the form that the edits search for; without it they would change
    // the wrong part of the text.
    ASSERT_NE(recorded.find("\njob group " + std::to_string(job) + " started "), std::string::npos)
        << recorded;
    Put(lockFile(), GetParam().edit(recorded));

    const auto held = disk.lockFolder(source);
    int status = 0;
    if (GetParam().stopped) {
        // WNOHANG makes the call return at once, so it succeeds only if the job had already ended
        // when lockFolder gave back the lock.
        ASSERT_EQ(::waitpid(job, &status, WNOHANG), job) << "the left job still runs";
        // The job must have died from SIGTERM, the signal a program can catch in order to tidy up,
        // and not from SIGKILL.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    } else {
        EXPECT_TRUE(Alive(job));
        ::kill(job, SIGKILL);
        ::waitpid(job, nullptr, 0);
    }
    holderIn(ThisProcess());
    // The new holder starts with no groups of its own, and the earlier run's records must not be
    // carried over.
    EXPECT_EQ(Slurp(lockFile()).find("job group"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    FolderLock, LeftJob,
    ::testing::Values(LeftJobCase{"AsRecorded", [](const std::string& text) { return text; }, true},
                      LeftJobCase{"OnAnotherHost",
                                  [](const std::string& text) {
                                      // Only the first line is exchanged. The record of the job's
                                      // group stays exactly as written, so the host name alone
                                      // must keep the job from being stopped.
                                      return "pid 1 on another-host since 2001-01-01T00:00:00Z" +
                                             text.substr(text.find('\n'));
                                  },
                                  false},
                      LeftJobCase{"BeforeTheMachineRestarted",
                                  [](const std::string& text) {
                                      // Cuts the text at the last " boot " and puts another boot's
                                      // identity after it, leaving the group and its start as
                                      // recorded.
                                      return text.substr(0, text.rfind(" boot ")) +
                                             " boot 00000000-0000-0000-0000-000000000000\n";
                                  },
                                  false},
                      LeftJobCase{"ItsNumberTakenByALaterProcess",
                                  [](const std::string& text) {
                                      // " started " is nine characters long, so adding 9 to its
                                      // position gives the first character of the start value.
                                      // That value, up to the next blank, is then replaced by "1",
                                      // which makes the record describe an earlier process with
                                      // the same number.
                                      const std::size_t started = text.find(" started ") + 9;
                                      return text.substr(0, started) + "1" +
                                             text.substr(text.find(' ', started));
                                  },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The holder keeps its line first and in place while the groups it names change.
TEST_F(FolderLockTest, TheHoldersLineStaysFirstWhileItsJobGroupsChange) {
    const pid_t job = JobProgram();
    ASSERT_GT(job, 0);
    const auto held = disk.lockFolder(source);
    const std::string holder = holderIn(ThisProcess());
    held->noteJobGroups({static_cast<std::uint64_t>(job), static_cast<std::uint64_t>(::getpid())});
    const std::string both = Slurp(lockFile());
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the holder's line and a first group.
    EXPECT_EQ(both.rfind(holder + "\njob group ", 0), 0u) << both;
    // Three line ends: one for the holder and one for each of the two groups.
    EXPECT_EQ(std::count(both.begin(), both.end(), '\n'), 3) << both;
    held->noteJobGroups({});
    // An empty list must shorten the file again; group lines left over from the longer text would
    // make this differ.
    EXPECT_EQ(Slurp(lockFile()), holder + "\n");
    ::kill(job, SIGKILL);
    ::waitpid(job, nullptr, 0);
}

TEST_F(FolderLockTest, LockOfAKilledRunIsTakenOver) {
    int release = -1;
    const pid_t child = ChildTakingTheLock(source, true, release);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    ::close(release);
    // The file still names the dead child, so it is the end of the process, not the loss of the
    // file, that makes the folder free.
    holderIn(child);
    const auto held = disk.lockFolder(source);
    holderIn(ThisProcess());
}
#endif

TEST_F(DiskFileSystemTest, FolderIdentityTellsTheSameFolderFromAnother) {
    fs::create_directories(root / "tree" / "week05");
    fs::create_directories(root / "tree" / "week06");
    const std::string week05 = disk.folderIdentity(source + "week05");
    // A trailing backslash, a detour through ".." and, off Windows, a link must all lead to the
    // same identity, so identities can be compared where path texts cannot.
    EXPECT_EQ(disk.folderIdentity(source + "week05\\"), week05);
    EXPECT_EQ(disk.folderIdentity(source + "week06\\..\\week05"), week05);
    EXPECT_NE(disk.folderIdentity(source + "week06"), week05);
#ifndef _WIN32
    fs::create_directory_symlink("week05", root / "tree" / "latest");
    EXPECT_EQ(disk.folderIdentity(source + "latest"), week05);
    EXPECT_TRUE(disk.isSymbolicLink(source + "latest"));
    // With a trailing separator the system would normally look through the link at the folder
    // behind it, so this spelling must be handled for the link to be recognised.
    EXPECT_TRUE(disk.isSymbolicLink(source + "latest\\"));
#endif
    EXPECT_FALSE(disk.isSymbolicLink(source + "week05"));
}

TEST_F(DiskFileSystemTest, FolderIdentityOfWhatIsNoFolderNamesIt) {
    Put(root / "tree" / "a.hdf", "x");
    // A name with nothing there and a name held by a file give the same problem; the subject tells
    // which path it was.
    for (const std::string& path : {source + "missing", source + "a.hdf"}) {
        const BatchError e = Thrown([&] { disk.folderIdentity(path); });
        EXPECT_EQ(e.problem(), "Cannot read the folder");
        EXPECT_EQ(e.subject(), path);
    }
}

TEST(DiskFileSystemLimits, DefaultsOfTheSystem) {
    const PathLimits limits = DiskFileSystem().pathLimits();
    EXPECT_EQ(limits.maxNameBytes, 255u);
#ifdef _WIN32
    // Either value is accepted, so the test passes on machines set up with the short limit or the
    // long one.
    EXPECT_TRUE(limits.maxPathBytes == 259u || limits.maxPathBytes == 32766u)
        << limits.maxPathBytes;
#else
    EXPECT_EQ(limits.maxPathBytes, 4095u);
#endif
}

struct MeasureCase {
    const char* name;
    std::string text;
    std::size_t bytes;      // off Windows: UTF-8 bytes
    std::size_t utf16Units; // on Windows
    friend void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.name; }
};

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTest, CountsInTheUnitsOfTheLimits) {
    const DiskFileSystem disk;
#ifdef _WIN32
    const std::size_t expected = GetParam().utf16Units;
#else
    const std::size_t expected = GetParam().bytes;
#endif
    EXPECT_EQ(disk.measureName(GetParam().text), expected);
    // The prefix "C:\" is three characters in ASCII, so it adds 3 in either unit.
    EXPECT_EQ(disk.measurePath("C:\\" + GetParam().text), expected + 3);
}

// The accented word has two letters of two bytes and one of a single byte, 2 + 1 + 2 = 5 bytes but
// 3 UTF-16 units. The last character lies beyond the basic plane: four bytes in UTF-8 and a
// surrogate pair, two units, in UTF-16.
INSTANTIATE_TEST_SUITE_P(Names, MeasureTest,
                         ::testing::Values(MeasureCase{"Ascii", "MOD13Q1.hdf", 11, 11},
                                           MeasureCase{"Accented", "\xC3\xA9t\xC3\xA9", 5, 3},
                                           MeasureCase{"BeyondTheBasicPlane", "\xF0\x9D\x84\x9E", 4,
                                                       2}),
                         test::CaseName());

} // namespace
} // namespace quarvel
