/*
 * Builds the names of parameter files, lists, mosaics and outputs, and recognises granules and the
 * tool's own mosaics by name alone. The mosaic names made here are also taken apart here:
 * MosaicStem and IsOwnMosaic share the helper for the folder part, so a change to the form of the
 * name must be made on both sides. The test for dated mosaics cuts the date out and hands the rest
 * to the undated test. No state is kept between calls.
 */
#include "core/target/OutputNames.h"

#include <algorithm>
#include <string_view>

#include "core/target/CaseFolding.h"
#include "core/text/Text.h"

namespace quarvel {

namespace {

// In capitals, as EndsWithIgnoringAsciiCase needs it; it must spell the same letters as the
// "_mos_b" that MosaicStem writes.
constexpr const char* MosaicTag = "_MOS_B";

// Compares the characters just before `end`, so a caller can step leftwards through a name without
// cutting it. Only `text` is raised to capitals: an `upper` with a small letter would never match.
bool EndsWithIgnoringAsciiCase(const std::string& text, std::size_t end, const char* upper) {
    const std::string_view tail(upper);
    if (end < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (AsciiUpper(text[end - tail.size() + i]) != tail[i]) {
            return false;
        }
    }
    return true;
}

// resample reads the mosaic back by its name, brackets and all.
std::string MosaicFolderPart(const std::string& folder, MrtHost host) {
    return MrtSafeName(folder, host, false);
}

bool SameFolderName(const std::string& found, const std::string& folder, MrtHost host) {
    if (host == MrtHost::Windows) {
        return FoldCaseAsNtfs(found) == FoldCaseAsNtfs(folder);
    }
    return UpperCase(found) == UpperCase(folder);
}

} // namespace

bool IsGranuleName(const std::string& fileName) {
    return EndsWithIgnoringAsciiCase(fileName, fileName.size(), ".HDF");
}

std::string GranuleBaseName(const std::string& fileName) {
    // The upper-cased name without any ".HDF", found from left to right, in one pass: every
    // granule of a run passes here.
    const std::size_t size = fileName.size();
    std::string base(size, '\0');
    std::size_t kept = 0;
    // What a removal joins together is not looked at again: "a.h.hdfdf" gives "A.HDF", while
    // "a.hdf.b.hdf" gives "A.B".
    for (std::size_t at = 0; at < size;) {
        const char c = fileName[at];
        if (c == '.' && at + 3 < size && AsciiUpper(fileName[at + 1]) == 'H' &&
            AsciiUpper(fileName[at + 2]) == 'D' && AsciiUpper(fileName[at + 3]) == 'F') {
            at += 4;
        } else {
            base[kept++] = AsciiUpper(c);
            ++at;
        }
    }
    base.resize(kept);
    return base;
}

bool HoldsInnerHdf(const std::string& fileName) {
    // The bound asks for at least one character after the ".hdf": "a.hdf" gives false, "a.hdf.hdf"
    // true.
    for (std::size_t at = 0; at + 4 < fileName.size(); ++at) {
        if (fileName[at] == '.' && AsciiUpper(fileName[at + 1]) == 'H' &&
            AsciiUpper(fileName[at + 2]) == 'D' && AsciiUpper(fileName[at + 3]) == 'F') {
            return true;
        }
    }
    return false;
}

std::string GranuleParameterFileName(const std::string& baseName) {
    return baseName + ParameterFileSuffix;
}

std::string OutputFileName(const std::string& stem) {
    return stem + OutputSuffix;
}

std::string MrtWrittenName(std::string_view name) {
    const auto edge = [](char c) { return c == ' ' || c == '\t'; };
    // Trimming comes before the replacement, or blanks at the ends would become "_". A line feed
    // at an end is not trimmed: " a b\n" gives "a_b_". A name of blanks alone gives an empty one.
    while (!name.empty() && edge(name.front())) {
        name.remove_prefix(1);
    }
    while (!name.empty() && edge(name.back())) {
        name.remove_suffix(1);
    }
    std::string written(name);
    for (char& c : written) {
        // What C's isspace takes for whitespace, as MRT tests each byte.
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            c = '_';
        }
    }
    return written;
}

std::string MosaicParameterFileName(int band, const std::string& date) {
    return "mosaic_b" + std::to_string(band) + (date.empty() ? "" : "_" + date) + ".prm";
}

std::string MosaicListNameOf(const std::string& date) {
    return date.empty() ? std::string(MosaicListName) : "files_" + date + ".prm";
}

std::string MosaicStem(const std::string& folder, int band, MrtHost host) {
    return MosaicFolderPart(folder, host) + "_mos_b" + std::to_string(band);
}

std::string MosaicFileName(const std::string& folder, int band, MrtHost host) {
    return MosaicStem(folder, band, host) + ".hdf";
}

bool IsOwnMosaic(const std::string& fileName, const std::string& folder, MrtHost host) {
    // Cheap tests first: nearly every file of a folder is a granule and fails at the digits.
    std::size_t end = fileName.size();
    if (!EndsWithIgnoringAsciiCase(fileName, end, ".HDF")) {
        return false;
    }
    // From here `end` moves left over each part recognised: for "tile_mos_b12.hdf" it goes from 16
    // to 12, then over the digits to 10, where the tag must end, leaving "tile" as the folder.
    end -= 4;
    const std::size_t digitsEnd = end;
    while (end > 0 && fileName[end - 1] >= '0' && fileName[end - 1] <= '9') {
        --end;
    }
    // At least one digit is required, so "tile_mos_b.hdf" is no mosaic.
    if (end == digitsEnd || !EndsWithIgnoringAsciiCase(fileName, end, MosaicTag)) {
        return false;
    }
    const std::string found = fileName.substr(0, end - std::string_view(MosaicTag).size());
    return SameFolderName(found, folder, host) ||
           SameFolderName(found, MosaicFolderPart(folder, host), host);
}

bool IsOwnDatedMosaic(const std::string& fileName, const std::string& folder, MrtHost host) {
    // "<folder>_AYYYYDDD_mos_bN.hdf": the date taken out, a mosaic of the folder.
    for (std::size_t at = fileName.find("_A"); at != std::string::npos;
         at = fileName.find("_A", at + 1)) {
        // "_A" and seven digits are nine characters: in "tile_A2009001_mos_b1.hdf" `at` is 4 and
        // `end` 13, and the cut leaves "tile_mos_b1.hdf". The length test must come first, as it
        // keeps the digit range inside the name.
        const std::size_t end = at + 9;
        if (end >= fileName.size() || fileName[end] != '_' ||
            !std::all_of(fileName.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         fileName.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // A failed match goes on to the next "_A", since the folder's own name may hold a date:
        // for folder "x_A2009001", "x_A2009001_A2009002_mos_b1.hdf" matches only at the second.
        if (IsOwnMosaic(fileName.substr(0, at) + fileName.substr(end), folder, host)) {
            return true;
        }
    }
    return false;
}

std::string ComparableName(const std::string& name, MrtHost host) {
    return host == MrtHost::Windows ? FoldCaseAsNtfs(name) : name;
}

} // namespace quarvel
