/*
 * Checks how the MRT folders are found: from the path of a program, from environment variables,
 * and from an entered path combined with a known installation. The first two are tables of named
 * cases. The environment is a map behind a lookup function, so the variables of the test process
 * play no part. The last test hands a ready-made installation to ResolveMrtFolders and so does not
 * depend on the environment step.
 */
#include "core/MrtLocation.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quarvel {
namespace {

struct ProgramCase {
    const char* name;
    const char* text;
    const char* folder;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
    // struct's bytes.
    friend void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }
};

class MrtProgramsFolderTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(MrtProgramsFolderTest, TakesTheFolderOfAProgramAndKeepsAFolder) {
    // A cut path keeps its last separator: "/opt/mrt/bin/resample" gives "/opt/mrt/bin/", while
    // "/opt/mrt/bin" comes back without one being added.
    EXPECT_EQ(MrtProgramsFolder(GetParam().text), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MrtProgramsFolderTest,
    ::testing::Values(
        ProgramCase{"Resample", "/opt/mrt/bin/resample", "/opt/mrt/bin/"},
        ProgramCase{"ResampleExe", R"(C:\MRT\bin\resample.exe)", R"(C:\MRT\bin\)"},
        ProgramCase{"MrtmosaicInCapitals", R"(C:\MRT\bin\MRTMOSAIC.EXE)", R"(C:\MRT\bin\)"},
        ProgramCase{"Mrtmosaic", "/opt/mrt/bin/mrtmosaic", "/opt/mrt/bin/"},
        ProgramCase{"FolderWithSeparator", "/opt/mrt/bin/", "/opt/mrt/bin/"},
        ProgramCase{"FolderWithoutSeparator", "/opt/mrt/bin", "/opt/mrt/bin"},
        ProgramCase{"FolderNamedAfterTheProgramWithSeparator", "/opt/resample/", "/opt/resample/"},
        ProgramCase{"OtherProgram", "/opt/mrt/bin/resample.sh", "/opt/mrt/bin/resample.sh"},
        ProgramCase{"BareProgramIsOnPath", "resample", ""}, ProgramCase{"Empty", "", ""}),
    test::CaseName());

struct EnvironmentCase {
    const char* name;
    std::map<std::string, std::string> variables;
    const char* programs;
    const char* data;
    friend void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }
};

class MrtFromEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(MrtFromEnvironmentTest, ReadsMrtDataDirFirst) {
    const std::map<std::string, std::string>& variables = GetParam().variables;
    const MrtInstallation found = MrtFromEnvironment(
        [&variables](const char* name) -> const char* {
            const auto at = variables.find(name);
            // An unset variable has to come back as null, as from getenv, so that it differs from
            // one set to an empty text. The pointer leads into the map, which outlives the call.
            return at == variables.end() ? nullptr : at->second.c_str();
        },
        "/");
    EXPECT_EQ(found.programs, GetParam().programs);
    EXPECT_EQ(found.data, GetParam().data);
}

// MRT_HOME gives both folders, bin/ and data/ below it. MRT_DATA_DIR replaces the data folder
// alone, so without MRT_HOME the programs stay empty.
INSTANTIATE_TEST_SUITE_P(
    Variables, MrtFromEnvironmentTest,
    ::testing::Values(
        EnvironmentCase{"Neither", {}, "", ""},
        EnvironmentCase{"HomeOnly", {{"MRT_HOME", "/opt/mrt"}}, "/opt/mrt/bin/", "/opt/mrt/data/"},
        EnvironmentCase{
            "HomeWithSeparator", {{"MRT_HOME", "/opt/mrt/"}}, "/opt/mrt/bin/", "/opt/mrt/data/"},
        EnvironmentCase{"DataDirWinsOverHome",
                        {{"MRT_HOME", "/opt/mrt"}, {"MRT_DATA_DIR", "/srv/tables"}},
                        "/opt/mrt/bin/",
                        "/srv/tables/"},
        EnvironmentCase{"DataDirOnly", {{"MRT_DATA_DIR", "/srv/tables/"}}, "", "/srv/tables/"},
        EnvironmentCase{"EmptyValuesSayNothing", {{"MRT_HOME", ""}, {"MRT_DATA_DIR", ""}}, "", ""}),
    test::CaseName());

TEST(ResolveMrtFolders, TheInstallationsDataGoesWithItsProgramsOnly) {
    const MrtInstallation installed{"/opt/mrt/bin/", "/srv/tables/"};
    EXPECT_EQ(ResolveMrtFolders("", installed).programs, "/opt/mrt/bin/");
    EXPECT_EQ(ResolveMrtFolders("", installed).data, "/srv/tables/");
    // The entry is cut to /opt/mrt/bin/, which equals the installation's programs folder, so the
    // installation's tables still apply.
    EXPECT_EQ(ResolveMrtFolders("/opt/mrt/bin/resample", installed).data, "/srv/tables/");
    const MrtFolders other = ResolveMrtFolders("/usr/local/mrt/bin/resample", installed);
    EXPECT_EQ(other.programs, "/usr/local/mrt/bin/");
    EXPECT_EQ(other.data, ""); // found from its programs' folder
}

} // namespace
} // namespace quarvel
