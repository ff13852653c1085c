#pragma once

#include "core/FileSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// Looks for the outputs a job made: the files of a folder whose names match a pattern ("*"
// any run of characters, "?" one). A run asks after every job, in folders of thousands of
// files, so the disk's finder reads the folder once without sorting or looking at each
// entry (and on Windows lets the file system pick the names).
class OutputFinder {
public:
    virtual ~OutputFinder() = default;
    // Throws BatchError when the folder cannot be read.
    virtual std::vector<std::string> find(const std::string& folder,
                                          const std::string& pattern) const = 0;
    // Whether any file matches.
    virtual bool any(const std::string& folder, const std::string& pattern) const {
        return !find(folder, pattern).empty();
    }
    // What keeps the file `name` of `folder` from being a whole TIFF (TiffProblem), or
    // nothing when it is one. Reads its header and directories, never its pixels.
    virtual std::string tiffProblem(const std::string& folder, const std::string& name) const = 0;
};

// Through a FileSystem's listing.
class ListingOutputFinder : public OutputFinder {
public:
    explicit ListingOutputFinder(FileSystem& fs) : fs_(fs) {}
    std::vector<std::string> find(const std::string& folder,
                                  const std::string& pattern) const override;
    std::string tiffProblem(const std::string& folder, const std::string& name) const override;
    std::string separator = "/";

private:
    FileSystem& fs_;
};

// On the disk of the system this build runs on.
std::unique_ptr<OutputFinder> MakeDiskOutputFinder();

} // namespace quarvel
