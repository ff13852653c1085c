#pragma once

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"

#include <cstddef>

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

// What one of a job's expected outputs must be on disk for the job to count as done. MRT
// writes one GeoTIFF per selected layer, "<BASE>_res.<layer>.tif": where the folder's layers
// are known those files are named; where they are not, as many distinct files must match the
// pattern as the band pattern selects layers of the product. Any other job's output (GDAL's,
// named whole) is one file matching it.
struct RequiredOutput {
    std::string pattern;            // as the job expects it ("A_res.*.tif")
    std::vector<std::string> names; // the files it must be, in the working folder; or
    std::size_t count = 1;          // else how many distinct files must match `pattern`
};

// What each of the expected outputs of `job`, a job of `plan`, must be.
std::vector<RequiredOutput> RequiredOutputsOf(const Plan& plan, const Job& job);

// The files of `required` in `folder` now: where its names are known, each of them that `fs`
// finds (without reading the folder, which may hold thousands of files); else those `finder`
// finds matching its pattern. Throws BatchError when the folder cannot be read.
std::vector<std::string> PresentOutputs(const RequiredOutput& required, const std::string& folder,
                                        const std::string& separator, const FileSystem& fs,
                                        const OutputFinder& finder);

// Why the files `present` (names in the job's working folder, `folder`) fall short of
// `required`, or nothing when they do not: a layer's file missing from them ("<folder>/
// A_res.sur_refl_b03.tif is missing: 2 of 3 layers are there"), or fewer of them match than
// it takes ("2 of 3 layers match A_res.*.tif in <folder>", "no output matches ..."). The
// files it takes, among `present`, are put in `taken` when it is given, also when they fall
// short.
std::string Shortfall(const RequiredOutput& required, const std::vector<std::string>& present,
                      const std::string& folder, const std::string& separator,
                      std::vector<std::string>* taken = nullptr);

// On the disk of the system this build runs on.
std::unique_ptr<OutputFinder> MakeDiskOutputFinder();

} // namespace quarvel
