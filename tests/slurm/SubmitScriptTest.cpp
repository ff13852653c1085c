// Runs the written !submit.sh with /bin/sh against fake sbatch and scontrol programs on PATH,
// which record how they were called, to check how the job list is split into arrays.

#include "cluster/SlurmWriter.h"
#include "tests/core/TextDiff.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using test::SameText;

// The temporary stream closes at the end of its statement, so the text is written out before chmod
// and before a shell runs the file.
void WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
    std::ofstream(path, std::ios::binary) << text;
    if (executable) {
        ::chmod(path.c_str(), 0755);
    }
}

// A missing file gives an empty string, so an sbatch that was never called reads as no calls.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// PrintTo makes GoogleTest show a failing case by its name. The name also becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct SplitCase {
    const char* name;
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
    std::size_t jobs;
    std::string scontrol; // what the fake scontrol prints; empty: it fails
    std::string maxRunning;
    std::string calls;  // the fake sbatch's calls, one per line
    std::string output; // what !submit.sh prints
};

class SubmitScriptTest : public ::testing::TestWithParam<SplitCase> {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. A parameterized test's name holds a slash, as
        // in ".../FewJobsOneArray", so this can add two folder levels, which create_directories
        // makes together.
        root = fs::temp_directory_path() /
               ("quarvel-submit-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // The blank in the folder name breaks a script that leaves this path unquoted.
        fs::create_directories(root / "source dir" / ".quarvel");
        fs::create_directories(root / "bin");
        // Only the tools the scripts use, so that no sbatch or scontrol of the machine is found.
        fs::create_directories(root / "tools");
        for (const char* tool : {"wc", "sed", "basename"}) {
            fs::create_symlink(fs::path("/usr/bin") / tool, root / "tools" / tool);
        }
        // The trailing slash is needed because file names are appended to this folder directly.
        plan.sourceFolder = (root / "source dir").string() + "/";
        plan.scriptPath = plan.sourceFolder + SubmitScriptName;
    }
    void TearDown() override { fs::remove_all(root); }

    // Writes the scripts and a job list of `jobs` lines, then runs !submit.sh with only the
    // fake programs and the system's tools on PATH. Returns its exit status.
    int submit(std::size_t jobs, const std::string& scontrol, bool withSbatch,
               const std::string& maxRunning) {
        std::string list;
        for (std::size_t i = 0; i < jobs; ++i) {
            list += "true\n";
        }
        ClusterOptions options;
        options.maxRunning = maxRunning;
        WriteFile(plan.sourceFolder + JobListName(false), list);
        WriteFile(plan.scriptPath, SubmitScriptText(plan, options), true);
        // The id is 101 plus the calls recorded so far: with two lines in sbatch.calls the third
        // call answers "103;cluster", and the script has to cut the id at the semicolon. When
        // withSbatch is false, an sbatch already in bin stays in place, which the refused-array
        // test relies on.
        if (withSbatch) {
            // Records its arguments and the folder it was called in; hands out ids 101, 102...
            WriteFile(root / "bin" / "sbatch",
                      "#!/bin/sh\n"
                      "n=101\n"
                      "[ -f \"$0.calls\" ] && n=$(( $(wc -l < \"$0.calls\") + 101 ))\n"
                      "printf '%s\\n' \"$(basename \"$PWD\"): $*\" >> \"$0.calls\"\n"
                      "echo \"$n;cluster\"\n",
                      true);
        }
        WriteFile(root / "bin" / "scontrol",
                  scontrol.empty() ? "#!/bin/sh\nexit 1\n"
                                   : "#!/bin/sh\nprintf '%s\\n' '" + scontrol + "'\n",
                  true);
        // Starting in / shows that the script changes to its own folder. Redirecting stderr after
        // stdout puts error messages into the same file. The paths stand in single quotes, so the
        // temporary folder's path must not contain one.
        const std::string command = "cd / && PATH='" + (root / "bin").string() + ":" +
                                    (root / "tools").string() + "' /bin/sh '" + plan.scriptPath +
                                    "' > '" + (root / "out").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string calls() { return ReadFile(root / "bin" / "sbatch.calls"); }
    std::string output() { return ReadFile(root / "out"); }

    fs::path root;
    Plan plan;
};

TEST_P(SubmitScriptTest, SplitsTheListIntoArraysOfAtMostMaxArraySizeThenTheCleanupAfterAll) {
    const SplitCase& c = GetParam();
    ASSERT_EQ(submit(c.jobs, c.scontrol, true, c.maxRunning), 0) << output();
    EXPECT_TRUE(SameText(c.calls, calls()));
    EXPECT_TRUE(SameText(c.output, output()));
}

// Task numbers restart at 0 in every array, and the offset is the number of jobs in the arrays
// before it: five jobs with a maximum of 4 give "0-3" with "0", then "0-0" with "4".
std::string ArrayCall(const std::string& range, const std::string& offset) {
    return "source dir: --parsable --array=" + range +
           " --output=.quarvel/slurm-%A_%a.out !process-modis.sbatch " + offset + "\n";
}
// A dependency brings its own trailing blank, so an empty one leaves a single blank between the
// options.
std::string CleanupCall(const std::string& dependency) {
    return "source dir: --parsable " + dependency +
           "--kill-on-invalid-dep=yes --output=.quarvel/slurm-%j-cleanup.out "
           "!process-modis-cleanup.sbatch\n";
}

// The largest task number is MaxArraySize minus one. For 2500 jobs and a size of 1001, two full
// arrays take 2002 jobs and 498 remain, hence the range 0-497 at offset 2002.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SubmitScriptTest,
    ::testing::Values(
        SplitCase{"FewJobsOneArray", 3, "MaxArraySize            = 1001", "",
                  ArrayCall("0-2", "0") + CleanupCall("--dependency=afterok:101 "),
                  "array 101: jobs 1 to 3\ncleanup 102\n"},
        SplitCase{"ExactlyMaxArraySizeOneArray", 4, "MaxArraySize = 4", "",
                  ArrayCall("0-3", "0") + CleanupCall("--dependency=afterok:101 "),
                  "array 101: jobs 1 to 4\ncleanup 102\n"},
        SplitCase{"OneMoreTwoArrays", 5, "MaxArraySize = 4", "",
                  ArrayCall("0-3", "0") + ArrayCall("0-0", "4") +
                      CleanupCall("--dependency=afterok:101:102 "),
                  "array 101: jobs 1 to 4\narray 102: jobs 5 to 5\ncleanup 103\n"},
        SplitCase{"ThreeArraysThrottled", 2500, "MaxArraySize = 1001", "8",
                  ArrayCall("0-1000%8", "0") + ArrayCall("0-1000%8", "1001") +
                      ArrayCall("0-497%8", "2002") +
                      CleanupCall("--dependency=afterok:101:102:103 "),
                  "array 101: jobs 1 to 1001\narray 102: jobs 1002 to 2002\n"
                  "array 103: jobs 2003 to 2500\ncleanup 104\n"},
        SplitCase{"NoAnswerFromScontrolTakesSlurmsDefault", 1002, "", "",
                  ArrayCall("0-1000", "0") + ArrayCall("0-0", "1001") +
                      CleanupCall("--dependency=afterok:101:102 "),
                  "array 101: jobs 1 to 1001\narray 102: jobs 1002 to 1002\ncleanup 103\n"},
        SplitCase{"NoJobsTheCleanupAlone", 0, "MaxArraySize = 1001", "", CleanupCall(""),
                  "No job is left to run; the cleanup runs alone\ncleanup 101\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetUp makes a fresh bin folder, so no sbatch is on PATH here. As a TEST_F this has no parameter
// and must not call GetParam().
TEST_F(SubmitScriptTest, WithoutSbatchItSaysSoAndFails) {
    EXPECT_EQ(submit(2, "MaxArraySize = 1001", false, ""), 1);
    EXPECT_EQ(output(),
              "!submit.sh: sbatch was not found: submit from a machine of the SLURM cluster\n");
}

// The first submit shows that the setup works before its sbatch is replaced by one that fails; the
// second leaves the replacement alone. It also rewrites the output file, so the exact comparison
// proves that no cleanup line followed.
TEST_F(SubmitScriptTest, ARefusedArrayStopsBeforeTheCleanup) {
    ASSERT_EQ(submit(1, "MaxArraySize = 1001", true, ""), 0);
    WriteFile(root / "bin" / "sbatch",
              "#!/bin/sh\necho 'sbatch: error: invalid partition' >&2\nexit 1\n", true);
    EXPECT_EQ(submit(1, "MaxArraySize = 1001", false, ""), 1);
    EXPECT_EQ(output(), "sbatch: error: invalid partition\n"
                        "!submit.sh: sbatch refused the array of jobs 1 to 1\n");
}

} // namespace
} // namespace quarvel
