/*
 * Turns a typed band pattern into flags and band numbers on a BatchJob, and builds subset texts
 * that select one band. ParseBandPattern comes first, since CountSelectedBands reads its flags and
 * SingleBandSubset its list; FirstBandSubset needs only productBandCount.
 */
#include "BandSelection.h"

#include <algorithm>

namespace quarvel {

void ParseBandPattern(BatchJob& job, std::string& pattern) {
    job.selectedCount = 0;
    pattern.erase(std::remove(pattern.begin(), pattern.end(), ' '), pattern.end());

    const std::int16_t bandCount = job.productBandCount;
    for (std::int16_t i = 1; i <= bandCount; ++i) {
        // Bands past the end of the pattern are clear, and characters past the last band are
        // ignored. "1 0 1" with 4 bands gives the flags 1, 0, 1, 0 and the selected bands 1 and 3.
        const bool selected =
            static_cast<std::size_t>(i) <= pattern.size() && pattern[i - 1] == '1';
        job.bandFlags.resize(static_cast<std::size_t>(i));
        if (selected) {
            job.bandFlags[i - 1] = 1;
            ++job.selectedCount;
            job.selectedBands.resize(static_cast<std::size_t>(job.selectedCount));
            job.selectedBands[job.selectedCount - 1] = i;
        } else {
            job.bandFlags[i - 1] = 0;
        }
    }
}

std::int16_t CountSelectedBands(const BatchJob& job) {
    std::int16_t count = 0;
    // A negative count becomes 0 before the conversion to unsigned, and the smaller size keeps the
    // loop inside the flags.
    const std::size_t bandCount = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<std::int16_t>(job.productBandCount, 0)),
        job.bandFlags.size());
    for (std::size_t i = 0; i < bandCount; ++i) {
        if (job.bandFlags[i] == 1) {
            ++count;
        }
    }
    return count;
}

namespace {

// productBandCount digits separated by single blanks, "1" only at `selectedBand`.
std::string SubsetSelecting(std::int16_t bandCount, int selectedBand) {
    std::string subset;
    if (bandCount > 0) {
        subset.reserve(static_cast<std::size_t>(bandCount) * 2);
    }
    for (int i = 1; i <= bandCount; ++i) {
        subset += i == selectedBand ? "1 " : "0 ";
    }
    // Each band added a digit and a blank, so the last blank goes: 3 bands with band 2 selected
    // give "0 1 0".
    if (!subset.empty()) {
        subset.pop_back();
    }
    return subset;
}

} // namespace

std::string FirstBandSubset(const BatchJob& job) {
    return SubsetSelecting(job.productBandCount, 1);
}

std::string SingleBandSubset(const BatchJob& job, int k) {
    // at() throws std::out_of_range when k is above the number of selected bands, and for 0 too,
    // as k - 1 then wraps to a huge index.
    return SubsetSelecting(job.productBandCount,
                           job.selectedBands.at(static_cast<std::size_t>(k - 1)));
}

} // namespace quarvel
