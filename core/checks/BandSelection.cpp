#include "core/checks/BandSelection.h"

namespace quarvel {

std::vector<int> SelectedBands(const std::string& pattern, std::size_t bandCount) {
    std::vector<int> bands;
    std::size_t band = 0;
    for (const char c : pattern) {
        if (c == ' ') {
            continue;
        }
        if (++band > bandCount) {
            break;
        }
        if (c == '1') {
            bands.push_back(static_cast<int>(band));
        }
    }
    return bands;
}

std::string SubsetSelecting(std::size_t bandCount, int band) {
    std::string subset;
    subset.reserve(bandCount * 2);
    for (std::size_t i = 1; i <= bandCount; ++i) {
        subset += static_cast<int>(i) == band ? "1 " : "0 ";
    }
    if (!subset.empty()) {
        subset.pop_back();
    }
    return subset;
}

} // namespace quarvel
