#pragma once

#include "core/GranuleError.h"
#include "core/GranuleReader.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quarvel::test {

// A granule reader that answers from a table by file name (the path's last part), so the
// checks can be driven without GDAL. A name it does not know cannot be opened, like a
// truncated download; every path asked for is kept.
class TableGranuleReader : public GranuleReader {
public:
    GranuleInfo read(const std::string& path) const override {
        const std::lock_guard<std::mutex> lock(mutex_);
        asked.push_back(path);
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        const auto it = granules.find(name);
        if (it == granules.end()) {
            throw GranuleError(GranuleError::Reason::CannotOpen, path, "truncated");
        }
        return it->second;
    }

    std::map<std::string, GranuleInfo> granules;
    mutable std::vector<std::string> asked;

private:
    mutable std::mutex mutex_;
};

// Layers named `names`, int16, on one grid of `size` x `size`.
inline GranuleInfo Granule(const std::string& product, const std::string& grid,
                           const std::vector<std::string>& names, std::size_t size = 240) {
    GranuleInfo info;
    info.product = product;
    info.grids = {grid};
    for (const std::string& name : names) {
        info.layers.push_back({name, grid, "int16", size, size});
    }
    return info;
}

inline GranuleInfo Mod09q1C5() {
    return Granule("MOD09Q1", "MOD_Grid_250m_Surface_Reflectance",
                   {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"});
}

inline GranuleInfo Mod09q1C6() {
    return Granule("MOD09Q1", "MOD_Grid_250m_Surface_Reflectance",
                   {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m", "sur_refl_state_250m"});
}

} // namespace quarvel::test
