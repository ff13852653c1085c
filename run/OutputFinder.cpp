/*
 * Works out which files a job must leave on disk and whether those found are enough.
 * RequiredOutputsOf turns the job's patterns into requirements, PresentOutputs gathers the files
 * there for one of them, and Shortfall compares the two without touching the disk. A requirement
 * with names is checked file by file and one without by counting matches; both later functions
 * branch on whether names is empty. ListingOutputFinder serves the searches from a FileSystem's
 * listing.
 */
#include "run/OutputFinder.h"

#include "run/JobRunner.h"
#include "run/TiffCheck.h"

#include "core/checks/BandSelection.h"

#include <algorithm>

namespace quarvel {

std::vector<std::string> ListingOutputFinder::find(const std::string& folder,
                                                   const std::string& pattern) const {
    std::vector<std::string> found;
    for (const std::string& name : fs_.files(folder)) {
        if (MatchesPattern(name, pattern)) {
            found.push_back(name);
        }
    }
    return found;
}

std::string ListingOutputFinder::tiffProblem(const std::string& folder,
                                             const std::string& name) const {
    const std::optional<std::string> bytes = fs_.read(folder + separator + name);
    // A read that gives nothing becomes a problem text too, so the empty optional is not
    // dereferenced.
    return bytes ? TiffProblemOf(*bytes) : "it is not there";
}

std::vector<RequiredOutput> RequiredOutputsOf(const Plan& plan, const Job& job) {
    std::vector<RequiredOutput> required;
    for (const std::string& pattern : job.expectedOutputs) {
        required.push_back({pattern, {}, 1});
    }
    // Only an engine's jobs whose output stands for a file per layer (MRT's) have outputs
    // named after layers.
    constexpr std::string_view layerEnding = "*.tif";
    // Both bounds are checked before the plan is indexed below. The size check must come before
    // compare: on a pattern shorter than the ending the subtraction would wrap and compare would
    // throw.
    if (job.id >= plan.jobs.size() || job.folder >= plan.folders.size() || required.size() != 1 ||
        required[0].pattern.size() < layerEnding.size() ||
        required[0].pattern.compare(required[0].pattern.size() - layerEnding.size(),
                                    layerEnding.size(), layerEnding) != 0) {
        return required;
    }
    const std::vector<int> bands = plan.engine->layerBands(plan, plan.jobs[job.id]);
    if (bands.empty()) {
        return required;
    }
    RequiredOutput& output = required[0];
    const std::vector<std::string>& layers = plan.folders[job.folder].layerNames;
    output.count = bands.size();
    // A_res.*.tif leaves the stem A_res. and a layer sur_refl_b03 then gives
    // A_res.sur_refl_b03.tif.
    const std::string stem = output.pattern.substr(0, output.pattern.size() - layerEnding.size());
    for (const int band : bands) {
        // Bands count from 1. One band outside the layer list drops the names gathered so far, but
        // count stays: bands 1, 3 and 9 of 7 layers leave no names and a count of 3.
        if (band < 1 || static_cast<std::size_t>(band) > layers.size()) {
            output.names.clear();
            break;
        }
        output.names.push_back(stem + layers[static_cast<std::size_t>(band) - 1] + ".tif");
    }
    return required;
}

std::vector<std::string> PresentOutputs(const RequiredOutput& required, const std::string& folder,
                                        const std::string& separator, const FileSystem& fs,
                                        const OutputFinder& finder) {
    if (required.names.empty()) {
        return finder.find(folder, required.pattern);
    }
    std::vector<std::string> present;
    for (const std::string& name : required.names) {
        if (fs.stamp(folder + separator + name)) {
            present.push_back(name);
        }
    }
    return present;
}

std::string Shortfall(const RequiredOutput& required, const std::vector<std::string>& present,
                      const std::string& folder, const std::string& separator,
                      std::vector<std::string>* taken) {
    const auto there = [&present](const std::string& name) {
        return std::find(present.begin(), present.end(), name) != present.end();
    };
    if (!required.names.empty()) {
        std::size_t made = 0;
        const std::string* missing = nullptr;
        // Goes on past the first missing file so that made and taken are complete: with the second
        // of three absent, that name is reported with 2 of 3.
        for (const std::string& name : required.names) {
            if (there(name)) {
                ++made;
                if (taken != nullptr) {
                    taken->push_back(name);
                }
            } else if (missing == nullptr) {
                missing = &name;
            }
        }
        if (missing == nullptr) {
            return {};
        }
        return folder + separator + *missing + " is missing: " + std::to_string(made) + " of " +
               std::to_string(required.names.size()) + " layers are there";
    }
    std::vector<std::string> matching;
    for (const std::string& name : present) {
        // Other files in present, or a name listed twice, must not raise the count.
        if (MatchesPattern(name, required.pattern) &&
            std::find(matching.begin(), matching.end(), name) == matching.end()) {
            matching.push_back(name);
        }
    }
    if (taken != nullptr) {
        taken->insert(taken->end(), matching.begin(), matching.end());
    }
    if (matching.size() >= required.count) {
        return {};
    }
    if (matching.empty()) {
        return "no output matches " + required.pattern + " in " + folder;
    }
    // A count of 1 falls short just when nothing matches, so this wording is reached for counts of
    // 2 or more.
    return std::to_string(matching.size()) + " of " + std::to_string(required.count) +
           " layers match " + required.pattern + " in " + folder;
}

} // namespace quarvel
