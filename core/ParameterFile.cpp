#include "ParameterFile.h"

#include "Projection.h"

namespace quarvel {

namespace {

bool HoldsAny(const std::string& text, const char* characters) {
    return text.find_first_of(characters) != std::string::npos;
}

// Outside quotation marks MRT splits a value at blanks and tabs and reads "=", brackets and
// commas as tokens of their own.
constexpr const char* MrtSeparators = " \t(),=";

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

std::string InputFileValue(const std::string& path) {
    return HoldsAny(path, MrtSeparators) ? Quoted(path) : path;
}

std::string OutputFileValue(const std::string& path, const std::string& fileName) {
    if (!HoldsAny(path, MrtSeparators)) {
        return path;
    }
    return HoldsAny(fileName, MrtSeparators) ? Quoted(fileName) : fileName;
}

std::string MosaicListLine(const std::string& path) {
    return HoldsAny(path, " \t") ? Quoted(path) : path;
}

std::string ParameterFileText(const BatchJob& job, const std::string& inputValue,
                              const std::string& outputValue, const std::string& lineEnd) {
    std::string text;
    text.reserve(512 + inputValue.size() + outputValue.size());
    const auto line = [&](const std::string& content) {
        text += content;
        text += lineEnd;
    };
    line("INPUT_FILENAME = " + inputValue);
    line("SPECTRAL_SUBSET = (" + job.spectralSubset + ")");
    line("SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG");
    if (CornerRule(job)) {
        line("SPATIAL_SUBSET_UL_CORNER = ( " + job.ulCorner + " )");
        line("SPATIAL_SUBSET_LR_CORNER = ( " + job.lrCorner + " )");
    }
    line("OUTPUT_FILENAME = " + outputValue);
    line("RESAMPLING_TYPE = NEAREST_NEIGHBOR");
    line("OUTPUT_PROJECTION_TYPE = " + job.projectionType);
    line("OUTPUT_PROJECTION_PARAMETERS = ( ");
    line(job.projectionParams);
    line(job.datumLine);
    line("OUTPUT_PIXEL_SIZE = " + job.pixelSize);
    return text;
}

} // namespace quarvel
