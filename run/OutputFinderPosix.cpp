/*
 * Searches folders and checks TIFF files with direct POSIX calls. A find() reads the whole folder
 * and hands its matches to learn(), which keeps the text that stood for the star in middles_. A
 * later any() puts those texts into its own pattern and asks for the resulting names one by one,
 * falling back to find() when none is a regular file. The memory just saves folder reads; a file's
 * presence is still checked on disk on every call. tiffProblem() stands apart and feeds
 * TiffProblem from an open descriptor.
 */
#include "run/OutputFinder.h"

#include "core/BatchError.h"
#include "run/JobRunner.h"
#include "run/TiffCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel {

namespace {

class PosixOutputFinder : public OutputFinder {
public:
    std::vector<std::string> find(const std::string& folder,
                                  const std::string& pattern) const override {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) {
            throw BatchError(std::string("Cannot read the folder (") + std::strerror(errno) + ")",
                             folder);
        }
        std::vector<std::string> found;
        while (const dirent* entry = ::readdir(dir)) {
            if (!MatchesPattern(entry->d_name, pattern)) {
                continue;
            }
            bool file = entry->d_type == DT_REG;
            // Some file systems report no entry type, and a link says nothing about its target, so
            // stat decides: a link to a regular file counts, a dangling one does not. It runs
            // after the pattern test, which spares the call for entries that do not match.
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat info {};
                file = ::stat((folder + "/" + entry->d_name).c_str(), &info) == 0 &&
                       S_ISREG(info.st_mode);
            }
            if (file) {
                found.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
        learn(pattern, found);
        return found;
    }

    // The granules of a folder are of one product, so their outputs carry the same layer
    // names: once one job's outputs are known, the next job's are looked for by name, and
    // the folder (thousands of entries) is read only when none of those names is there.
    bool any(const std::string& folder, const std::string& pattern) const override {
        const std::size_t star = pattern.find('*');
        // With no wildcard after the star, replacing the star by a remembered text gives a name
        // the pattern matches. After A_res.sur_refl_b03.tif was found, B_res.*.tif is tried as
        // B_res.sur_refl_b03.tif.
        if (star != std::string::npos &&
            pattern.find_first_of("*?", star + 1) == std::string::npos) {
            struct stat info {};
            for (const std::string& middle : middles_) {
                const std::string name =
                    pattern.substr(0, star) + middle + pattern.substr(star + 1);
                if (::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                    return true;
                }
            }
        }
        return !find(folder, pattern).empty();
    }

    std::string tiffProblem(const std::string& folder, const std::string& name) const override {
        const std::string path = folder + "/" + name;
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (file < 0 || ::fstat(file, &info) != 0) {
            // The text is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            if (file >= 0) {
                ::close(file);
            }
            return "it cannot be read (" + why + ")";
        }
        std::string problem =
            TiffProblem(static_cast<std::uint64_t>(info.st_size),
                        [file](std::uint64_t offset, char* into, std::size_t count) {
                            std::size_t got = 0;
                            // pread may hand back less than was asked, so it is repeated from
                            // where it stopped. At the end of the file, or on an error, got stays
                            // below count, which tells TiffProblem how much arrived.
                            while (got < count) {
                                const ssize_t n = ::pread(file, into + got, count - got,
                                                          static_cast<off_t>(offset + got));
                                if (n <= 0) {
                                    break;
                                }
                                got += static_cast<std::size_t>(n);
                            }
                            return got;
                        });
        ::close(file);
        return problem;
    }

private:
    void learn(const std::string& pattern, const std::vector<std::string>& found) const {
        const std::size_t star = pattern.find('*');
        if (star == std::string::npos ||
            pattern.find_first_of("*?", star + 1) != std::string::npos) {
            return;
        }
        // The pattern's length without its star. For A_res.*.tif that is 10, with the star at 6,
        // so the 22 characters of A_res.sur_refl_b03.tif give the 12 from position 6:
        // sur_refl_b03.
        const std::size_t fixed = pattern.size() - 1;
        for (const std::string& name : found) {
            // The cap bounds how many stat calls a failing any() makes before it reads the folder;
            // the length test keeps the subtraction below from wrapping.
            if (middles_.size() >= 32 || name.size() < fixed) {
                break;
            }
            std::string middle = name.substr(star, name.size() - fixed);
            if (std::find(middles_.begin(), middles_.end(), middle) == middles_.end()) {
                middles_.push_back(std::move(middle));
            }
        }
    }

    // Distinct texts, at most 32, kept as long as the finder lives. Mutable because the const
    // find() fills it.
    mutable std::vector<std::string> middles_;
};

} // namespace

std::unique_ptr<OutputFinder> MakeDiskOutputFinder() {
    return std::make_unique<PosixOutputFinder>();
}

} // namespace quarvel
