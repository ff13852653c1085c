#pragma once

#include "tests/common/TextDifference.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quarvel::test {

// Exact comparison of generated text that names the first differing line.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    const std::string difference = FirstDifference(expected, actual);
    if (difference.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << difference;
}

// Names each row of a table of cases after its `name` field.
struct CaseName {
    template <class Info> std::string operator()(const Info& info) const { return info.param.name; }
};

// Lines each ended with CR LF, or with LF.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    return JoinLines(lines, "\r\n");
}

inline std::string Lf(std::initializer_list<std::string> lines) {
    return JoinLines(lines, "\n");
}

// The parameter file of a granule `stem` (its path without extension) for Geographic output,
// pixel size 0.002, band pattern 1 0 1 and the window north 60, west 30, south 50, east 40.
inline std::string GeographicExampleFile(const std::string& stem) {
    return CrLf({"INPUT_FILENAME = " + stem + ".hdf", "SPECTRAL_SUBSET = (1 0 1)",
                 "SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG", "SPATIAL_SUBSET_UL_CORNER = ( 60 30 )",
                 "SPATIAL_SUBSET_LR_CORNER = ( 50 40 )", "OUTPUT_FILENAME = " + stem + "_res.tif",
                 "RESAMPLING_TYPE = NEAREST_NEIGHBOR", "OUTPUT_PROJECTION_TYPE = GEO",
                 "OUTPUT_PROJECTION_PARAMETERS = ( ",
                 "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )", "DATUM = WGS84",
                 "OUTPUT_PIXEL_SIZE = 0.002"});
}

} // namespace quarvel::test
