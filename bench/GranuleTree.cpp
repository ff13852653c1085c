/*
 * Builds trees of empty files whose names differ by folder and index. MakeGranuleTree makes each
 * folder before its files, and an error throws, leaving on disk what was made so far; a
 * TemporaryFolder around the tree clears it away.
 */
#include "GranuleTree.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarvel::bench {

namespace {

// 366 periods a year keep every name unique however many folders there are.
std::string FolderName(std::size_t index) {
    // Index 0 gives 2000-001, index 365 gives 2000-366 and index 366 starts 2001-001.
    char name[32];
    std::snprintf(name, sizeof name, "%zu-%03zu", 2000 + index / 366, index % 366 + 1);
    return name;
}

std::string GranuleName(std::size_t folder, std::size_t index) {
    // Index 37 gives h01v01. Tile numbers repeat after 36 x 18 = 648 granules; the last number,
    // which grows with the index, keeps the names apart.
    char name[64];
    std::snprintf(name, sizeof name, "MOD13Q1.A%04zu%03zu.h%02zuv%02zu.005.%013zu.hdf",
                  2000 + folder / 366, folder % 366 + 1, index % 36, (index / 36) % 18,
                  2009018000000 + index);
    return name;
}

void CreateEmptyFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::close(fd) != 0) {
        throw std::runtime_error("cannot create " + path.string());
    }
}

} // namespace

void MakeGranuleTree(const fs::path& root, std::size_t folders, std::size_t granules) {
    fs::create_directories(root);
    for (std::size_t f = 0; f < folders; ++f) {
        const fs::path folder = root / FolderName(f);
        fs::create_directory(folder);
        for (std::size_t g = 0; g < granules; ++g) {
            CreateEmptyFile(folder / GranuleName(f, g));
        }
    }
}

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    std::random_device seed;
    path_ = fs::temp_directory_path() / (prefix + std::to_string(seed()));
    fs::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    fs::remove_all(path_, ignored);
}

std::string SourceFolderText(const fs::path& root) {
    return root.string() + "\\";
}

} // namespace quarvel::bench
