/*
 * Looks over the settings and the plan before a run is written and reports what would go wrong.
 * RefuseControlCharacters stops the run with an exception, while Preflight collects warnings and
 * leaves the decision to its caller. Preflight first checks what concerns the whole run, then goes
 * through the folders in plan order, and its helpers append to one shared list, so the order of
 * calls is the order of the messages. The number checks read typed texts without changing them.
 */
#include "core/Preflight.h"

#include "core/BatchError.h"
#include "core/ScriptWriter.h"

#include <algorithm>
#include <cstdlib>

namespace quarvel {

namespace {

// Bands count from 1 and both ends are included; a range of one band takes the singular.
std::string BandRange(std::size_t first, std::size_t last) {
    return first == last ? "band " + std::to_string(first)
                         : "bands " + std::to_string(first) + " to " + std::to_string(last);
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be negative
// there and pass for control characters below 0x20.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c != '\t' && (byte < 0x20 || byte == 0x7F);
}

// A decimal number as MRT reads one: an optional sign, digits with an optional fraction, an
// optional exponent, and blanks around it.
bool ReadNumber(const std::string& text, double& value) {
    // An empty or blank text ends here, so the trimmed number below has at least one character and
    // number[0] may be read.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string number = text.substr(first, last - first + 1);
    std::size_t i = 0;
    if (number[i] == '+' || number[i] == '-') {
        ++i;
    }
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "-"
    // do not.
    std::size_t digits = 0;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        ++digits;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        // An exponent needs a digit of its own: "1e5" passes, "1e" and "1e+" do not.
        const std::size_t exponentStart = i;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        }
        if (i == exponentStart) {
            return false;
        }
    }
    // Anything left over refuses the text, such as "12abc" or "1 2"; `value` is then left as it
    // was.
    if (i != number.size()) {
        return false;
    }
    // strtod would also take "inf", "nan" and hexadecimal, but the checks above let none of them
    // through.
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

// Any asks only for a number; Latitude also asks for -90 to 90 and Longitude for -180 to 180.
enum class Range { Any, Latitude, Longitude };

// Adds at most one warning: a text that is no number has no value to hold against the range.
void CheckNumber(const std::string& what, const std::string& text, Range range,
                 std::vector<std::string>& warnings) {
    double value = 0;
    if (!ReadNumber(text, value)) {
        warnings.push_back(what + " " + Shown(text) + " is not a number");
        return;
    }
    const double limit = range == Range::Latitude ? 90 : 180;
    // The bounds themselves are allowed: a latitude of "90" passes and "90.5" is warned of. The
    // limit of 180 means nothing for Range::Any, which is excluded first.
    if (range != Range::Any && (value < -limit || value > limit)) {
        warnings.push_back(what + " " + Shown(text) + " lies outside -" +
                           std::to_string(static_cast<int>(limit)) + " to " +
                           std::to_string(static_cast<int>(limit)) + " degrees");
    }
}

} // namespace

std::string Shown(const std::string& text) {
    return "\"" + BatchError::Escaped(text) + "\"";
}

void RefuseControlCharacters(const RunSettings& settings) {
    // The order here decides which text is named when several are bad, since the first one found
    // throws.
    const std::pair<const char*, const std::string*> texts[] = {
        {"The band pattern", &settings.bandPattern},
        {"The pixel size", &settings.pixelSize},
        {"The north edge of the area of interest", &settings.areaOfInterest.north},
        {"The west edge of the area of interest", &settings.areaOfInterest.west},
        {"The south edge of the area of interest", &settings.areaOfInterest.south},
        {"The east edge of the area of interest", &settings.areaOfInterest.east},
        {"The central meridian", &settings.albers.centralMeridian},
        {"The first standard parallel", &settings.albers.standardParallel1},
        {"The second standard parallel", &settings.albers.standardParallel2},
        {"The false easting", &settings.albers.falseEasting},
    };
    for (const auto& [what, text] : texts) {
        if (std::any_of(text->begin(), text->end(), IsControl)) {
            throw BatchError(std::string(what) +
                                 " holds a line break or another control character, which would "
                                 "add lines of its own to every parameter file",
                             *text);
        }
    }
}

namespace {

// Takes no plan, so its warnings appear once however many folders there are.
void CheckWholeRun(const RunSettings& settings, const FileSystem& fs, MrtHost host,
                   std::vector<std::string>& warnings) {
    std::string pattern = settings.bandPattern;
    // Only blanks are dropped; any other character, a tab included, counts as a band. "1 0 1"
    // gives 3.
    pattern.erase(std::remove(pattern.begin(), pattern.end(), ' '), pattern.end());
    const std::size_t bandCount = settings.productBandCount;
    // A count of 0 means that no product was chosen, so there is nothing to compare the pattern
    // with.
    if (bandCount > 0 && pattern.size() != bandCount) {
        const std::string start = "The band pattern \"" + settings.bandPattern + "\" gives " +
                                  std::to_string(pattern.size()) + " bands but the product has " +
                                  std::to_string(bandCount) + ": ";
        // Against a product of 3 bands, a pattern of 5 warns that bands 4 to 5 will be ignored,
        // and one of 2 that band 3 will be taken as 0.
        warnings.push_back(pattern.size() > bandCount
                               ? start + BandRange(bandCount + 1, pattern.size()) +
                                     " will be ignored"
                               : start + BandRange(pattern.size() + 1, bandCount) +
                                     " will be taken as 0 (not selected)");
    }

    // The GDAL engine needs none of MRT's programs and tables.
    if (settings.engine == Engine::Mrt) {
        for (const char* program : {"resample", "mrtmosaic"}) {
            // mrtmosaic is looked for only in mosaic mode; without it, its absence is no reason to
            // warn.
            if (!settings.mosaic && std::string(program) == "mrtmosaic") {
                continue;
            }
            // Joined without a separator, so the folder text must already end in one.
            const std::string path = settings.mrtFolder + program;
            // Either name will do, with or without ".exe", so the check does not depend on the
            // system it runs on.
            if (!fs.fileExists(path) && !fs.fileExists(path + ".exe")) {
                warnings.push_back("The MRT folder holds no " + std::string(program) +
                                   " program: " + Shown(settings.mrtFolder));
            }
        }
        const std::string dataDir = DataFolderOf(settings.mrtFolder, host);
        std::string missing;
        // Both tables share one warning, which reads "datum.txt and spheroid.txt" when neither is
        // there.
        for (const char* table : {"datum.txt", "spheroid.txt"}) {
            if (!fs.fileExists(dataDir + table)) {
                missing += std::string(missing.empty() ? "" : " and ") + table;
            }
        }
        if (!missing.empty()) {
            warnings.push_back("The MRT data folder lacks " + missing + ": " + Shown(dataDir));
        }
    }

    // Nothing checks what is typed into these; MRT reads them as numbers.
    const AreaOfInterest& area = settings.areaOfInterest;
    const AlbersParameters& albers = settings.albers;
    CheckNumber("The pixel size", settings.pixelSize, Range::Any, warnings);
    // The edges are checked only when they make a window; otherwise their texts draw no warning.
    if (HasWindow(CornersOf(area))) {
        CheckNumber("The north edge", area.north, Range::Latitude, warnings);
        CheckNumber("The west edge", area.west, Range::Longitude, warnings);
        CheckNumber("The south edge", area.south, Range::Latitude, warnings);
        CheckNumber("The east edge", area.east, Range::Longitude, warnings);
    }
    if (settings.projection == Projection::Albers) {
        CheckNumber("The central meridian", albers.centralMeridian, Range::Longitude, warnings);
        CheckNumber("The first standard parallel", albers.standardParallel1, Range::Latitude,
                    warnings);
        CheckNumber("The second standard parallel", albers.standardParallel2, Range::Latitude,
                    warnings);
        // The false easting is a distance, not an angle, so no range in degrees applies.
        CheckNumber("The false easting", albers.falseEasting, Range::Any, warnings);
    }
}

// `mosaic` only changes the wording for skipped files: in mosaic mode they will be replaced,
// otherwise they are merely left out.
void CheckFolder(const FolderPlan& folder, bool mosaic, bool readByMrt,
                 const std::string& separator, MrtHost host, std::vector<std::string>& warnings) {
    for (const std::string& name : folder.skippedMosaics) {
        warnings.push_back(
            (mosaic ? "A file named like the folder's mosaic will be replaced by it: "
                    : "A file named like a mosaic of this tool is not taken for a granule: ") +
            Shown(folder.path + separator + name));
    }
    if (folder.granules.empty()) {
        warnings.push_back("The folder holds no granules: " + Shown(folder.path));
    }
    // The folder's own name never reaches MRT's readers (the scripts name files relative to
    // it), but a granule's name does.
    for (const std::string& name : folder.granules) {
        // Applies only when MRT reads the granules. The colon is named as a problem for the POSIX
        // host alone.
        if (readByMrt && ParameterReaderBreaks(name, host)) {
            warnings.push_back(std::string("MRT cannot read a granule whose name holds ") +
                               (host == MrtHost::Posix ? ", = # $( or :" : ", = # or $(") + ": " +
                               Shown(folder.path + separator + name));
        }
    }
}

} // namespace

std::vector<std::string> Preflight(const RunSettings& settings, const Plan& plan,
                                   const FileSystem& fs, MrtHost host,
                                   const std::string& separator) {
    std::vector<std::string> warnings;
    CheckWholeRun(settings, fs, host, warnings);
    for (const FolderPlan& folder : plan.folders) {
        CheckFolder(folder, settings.mosaic, settings.engine == Engine::Mrt, separator, host,
                    warnings);
    }
    return warnings;
}

} // namespace quarvel
