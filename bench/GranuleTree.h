#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quarvel::bench {

// Fills `root` with `folders` subfolders named like acquisition periods (2009-001, ...), each
// holding `granules` empty granule files with MODIS-length names. `root` must not exist yet.
void MakeGranuleTree(const std::filesystem::path& root, std::size_t folders, std::size_t granules);

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The source folder text a user's picker gives for `root`: the path and a final "\".
std::string SourceFolderText(const std::filesystem::path& root);

} // namespace quarvel::bench
