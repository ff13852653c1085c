#include "core/engine/mrt/ParameterFile.h"

#include "core/engine/Projections.h"
#include "core/text/Text.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace quarvel {

namespace {

// Outside quotation marks MRT splits a value at blanks and tabs and reads "=", brackets and
// commas as tokens of their own.
constexpr CharacterSet MrtSeparators(" \t(),=");
constexpr CharacterSet Blanks(" \t");
// What the reader changes or stops at in any line, quoted or not.
constexpr CharacterSet ReaderBreaksAnywhere(",=#");
// What MRT cannot open an output file by, quoted or not.
constexpr CharacterSet OutputBreaks(" \t(),=#");

bool HoldsExpansion(const std::string& text) {
    return text.find("$(") != std::string::npos;
}

bool HoldsColonOff(const std::string& text, MrtHost host) {
    return host == MrtHost::Posix && text.find(':') != std::string::npos;
}

// A file of the working folder by a name MRT reads whole: it trims the blanks and tabs at the
// start of a name, also inside quotation marks, so a name that begins with one is reached
// through the folder itself.
bool BeginsWithBlank(std::string_view name) {
    return !name.empty() && (name.front() == ' ' || name.front() == '\t');
}

std::string WorkingFolderName(std::string_view name, MrtHost host) {
    if (BeginsWithBlank(name)) {
        return (host == MrtHost::Windows ? ".\\" : "./") + std::string(name);
    }
    return std::string(name);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Calls `visit` with every piece of the file's text, in order.
template <typename Visit>
void VisitParameterFilePieces(const ParameterFileContent& content, std::string_view lineEnd,
                              Visit&& visit) {
    const auto line = [&](std::initializer_list<std::string_view> pieces) {
        for (const std::string_view piece : pieces) {
            visit(piece);
        }
        visit(lineEnd);
    };
    line({"INPUT_FILENAME = ", content.input});
    line({"SPECTRAL_SUBSET = (", content.subset, ")"});
    line({"SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG"});
    if (HasWindow(*content.corners)) {
        line({"SPATIAL_SUBSET_UL_CORNER = ( ", content.corners->upperLeft, " )"});
        line({"SPATIAL_SUBSET_LR_CORNER = ( ", content.corners->lowerRight, " )"});
    }
    line({"OUTPUT_FILENAME = ", content.output});
    line({"RESAMPLING_TYPE = ", content.resampling});
    line({"OUTPUT_PROJECTION_TYPE = ", content.projection->type});
    line({"OUTPUT_PROJECTION_PARAMETERS = ( "});
    line({content.projection->parameters});
    line({content.projection->datum});
    if (!content.projection->zone.empty()) {
        line({content.projection->zone});
    }
    line({"OUTPUT_PIXEL_SIZE = ", content.pixelSize});
}

} // namespace

bool ParameterReaderBreaks(const std::string& path, MrtHost host) {
    return ReaderBreaksAnywhere.foundIn(path) || HoldsExpansion(path) || HoldsColonOff(path, host);
}

bool MosaicListBreaks(const std::string& path, MrtHost host) {
    return HoldsExpansion(path) || HoldsColonOff(path, host);
}

std::string MrtSafeName(const std::string& name, MrtHost host, bool brackets) {
    std::string safe = name;
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const char c = safe[i];
        const bool expansion = c == '$' && i + 1 < safe.size() && safe[i + 1] == '(';
        if ((brackets && (c == '(' || c == ')')) || c == ',' || c == '=' || c == '#' || expansion ||
            (c == ':' && host == MrtHost::Posix)) {
            safe[i] = '_';
        }
    }
    return safe;
}

std::string InputFileValue(const std::string& path, std::string_view bareName, MrtHost host) {
    if (ParameterReaderBreaks(path, host)) {
        const std::string bare = WorkingFolderName(bareName, host);
        return MrtSeparators.foundIn(bare) ? Quoted(bare) : bare;
    }
    return MrtSeparators.foundIn(path) ? Quoted(path) : path;
}

std::string OutputFileValue(const std::string& path, std::string_view fileName, MrtHost host) {
    if (!OutputBreaks.foundIn(path) && !HoldsExpansion(path) && !HoldsColonOff(path, host)) {
        return path;
    }
    const std::string safe = MrtOutputSafeName(std::string(fileName), host);
    return Blanks.foundIn(safe) ? Quoted(safe) : safe;
}

void AppendMosaicListLine(std::string& list, const std::string& path, const std::string& fileName,
                          MrtHost host) {
    const bool bare = MosaicListBreaks(path, host);
    if (bare && BeginsWithBlank(fileName)) {
        list += Quoted(WorkingFolderName(fileName, host));
        return;
    }
    const std::string& value = bare ? fileName : path;
    if (Blanks.foundIn(value)) {
        list += Quoted(value);
    } else {
        list += value;
    }
}

ProjectionLines ProjectionLinesFor(Projection projection, const AlbersParameters& albers,
                                   const ProjectionLines& previous) {
    RunSettings settings;
    settings.projection = projection;
    settings.albers = albers;
    settings.previousProjection = previous;
    return MrtProjectionLines(settings);
}

Corners CornersOf(const AreaOfInterest& area) {
    return {area.north + " " + area.west, area.south + " " + area.east};
}

bool HasWindow(const Corners& corners) {
    return corners.upperLeft != "0 0" && corners.lowerRight != "0 0";
}

void ParameterFileTextInto(std::string& text, const ParameterFileContent& content,
                           std::string_view lineEnd) {
    // Measured first, then copied into a text of exactly that size: appending line by line
    // cost more than the rest of the file when a run writes one file per granule.
    std::size_t size = 0;
    VisitParameterFilePieces(content, lineEnd,
                             [&size](std::string_view piece) { size += piece.size(); });
    text.resize(size);
    char* at = text.data();
    VisitParameterFilePieces(content, lineEnd, [&at](std::string_view piece) {
        std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    });
}

} // namespace quarvel
