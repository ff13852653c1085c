#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quarvel::test {

// Exact comparison of generated text that names the first differing line, with line ends
// shown, so a failure says where the bytes part.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    const auto show = [](const std::string& line) {
        std::string out;
        for (char c : line) {
            if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        return out;
    };
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) {
            break;
        }
        if (expected[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    const auto lineAt = [&](const std::string& text) {
        const std::size_t end = text.find('\n', start);
        return show(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
    };
    std::ostringstream message;
    message << "texts differ at line " << line << "\n  expected: " << lineAt(expected)
            << "\n  actual:   " << lineAt(actual) << "\n--- whole actual text ---\n"
            << show(actual);
    return ::testing::AssertionFailure() << message.str();
}

// Names each row of a table of cases after its `name` field.
struct CaseName {
    template <class Info> std::string operator()(const Info& info) const { return info.param.name; }
};

// Joins lines, each ended with CR LF.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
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
