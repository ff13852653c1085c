#include "ParameterFile.h"

#include "Projection.h"
#include "Text.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace quarvel {

namespace {

// Outside quotation marks MRT splits a value at blanks and tabs and reads "=", brackets and
// commas as tokens of their own.
constexpr CharacterSet MrtSeparators(" \t(),=");
constexpr CharacterSet Blanks(" \t");

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Calls `visit` with every piece of the file's text, in order.
template <typename Visit>
void VisitParameterFilePieces(const BatchJob& job, std::string_view inputValue,
                              std::string_view outputValue, std::string_view lineEnd,
                              Visit&& visit) {
    const auto line = [&](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) {
            visit(piece);
        }
        visit(lineEnd);
    };
    line({"INPUT_FILENAME = ", inputValue});
    line({"SPECTRAL_SUBSET = (", job.spectralSubset, ")"});
    line({"SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG"});
    if (CornerRule(job)) {
        line({"SPATIAL_SUBSET_UL_CORNER = ( ", job.ulCorner, " )"});
        line({"SPATIAL_SUBSET_LR_CORNER = ( ", job.lrCorner, " )"});
    }
    line({"OUTPUT_FILENAME = ", outputValue});
    line({"RESAMPLING_TYPE = NEAREST_NEIGHBOR"});
    line({"OUTPUT_PROJECTION_TYPE = ", job.projectionType});
    line({"OUTPUT_PROJECTION_PARAMETERS = ( "});
    line({job.projectionParams});
    line({job.datumLine});
    line({"OUTPUT_PIXEL_SIZE = ", job.pixelSize});
}

} // namespace

std::string InputFileValue(const std::string& path) {
    return MrtSeparators.foundIn(path) ? Quoted(path) : path;
}

std::string OutputFileValue(const std::string& path, const std::string& fileName) {
    if (!MrtSeparators.foundIn(path)) {
        return path;
    }
    return MrtSeparators.foundIn(fileName) ? Quoted(fileName) : fileName;
}

std::string MosaicListLine(const std::string& path) {
    return Blanks.foundIn(path) ? Quoted(path) : path;
}

std::string ParameterFileText(const BatchJob& job, const std::string& inputValue,
                              const std::string& outputValue, const std::string& lineEnd) {
    // Measured first, then copied into a text of exactly that size: appending line by line
    // cost more than the rest of the file when a run writes one file per granule.
    std::size_t size = 0;
    VisitParameterFilePieces(job, inputValue, outputValue, lineEnd,
                             [&size](std::string_view piece) { size += piece.size(); });
    std::string text(size, '\0');
    char* at = text.data();
    VisitParameterFilePieces(job, inputValue, outputValue, lineEnd, [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    });
    return text;
}

} // namespace quarvel
