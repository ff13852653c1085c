#include "Preflight.h"

#include "BatchError.h"
#include "Projection.h"
#include "ScriptWriter.h"

#include <algorithm>
#include <cstdlib>

namespace quarvel {

namespace {

std::string BandRange(std::size_t first, std::size_t last) {
    return first == last ? "band " + std::to_string(first)
                         : "bands " + std::to_string(first) + " to " + std::to_string(last);
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c != '\t' && (byte < 0x20 || byte == 0x7F);
}

// A decimal number as MRT reads one: an optional sign, digits with an optional fraction, an
// optional exponent, and blanks around it.
bool ReadNumber(const std::string& text, double& value) {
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
        const std::size_t exponentStart = i;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        }
        if (i == exponentStart) {
            return false;
        }
    }
    if (i != number.size()) {
        return false;
    }
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

enum class Range { Any, Latitude, Longitude };

void CheckNumber(const std::string& what, const std::string& text, Range range,
                 std::vector<std::string>& warnings) {
    double value = 0;
    if (!ReadNumber(text, value)) {
        warnings.push_back(what + " " + Shown(text) + " is not a number");
        return;
    }
    const double limit = range == Range::Latitude ? 90 : 180;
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

void RefuseControlCharacters(const BatchInputs& inputs) {
    const std::pair<const char*, const std::string*> texts[] = {
        {"The band pattern", &inputs.txtBands},
        {"The pixel size", &inputs.cmbRes},
        {"The north edge of the area of interest", &inputs.txtNorth},
        {"The west edge of the area of interest", &inputs.txtWest},
        {"The south edge of the area of interest", &inputs.txtSouth},
        {"The east edge of the area of interest", &inputs.txtEast},
        {"The central meridian", &inputs.txtCM},
        {"The first standard parallel", &inputs.txtSP1},
        {"The second standard parallel", &inputs.txtSP2},
        {"The false easting", &inputs.txtFE},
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

void CheckRun(const BatchInputs& inputs, const BatchJob& job, const FileSystem& fs, MrtHost host,
              std::vector<std::string>& warnings) {
    std::string pattern = inputs.txtBands;
    pattern.erase(std::remove(pattern.begin(), pattern.end(), ' '), pattern.end());
    const auto bandCount =
        static_cast<std::size_t>(std::max<std::int16_t>(job.productBandCount, 0));
    if (bandCount > 0 && pattern.size() != bandCount) {
        const std::string start = "The band pattern \"" + inputs.txtBands + "\" gives " +
                                  std::to_string(pattern.size()) + " bands but the product has " +
                                  std::to_string(bandCount) + ": ";
        warnings.push_back(pattern.size() > bandCount
                               ? start + BandRange(bandCount + 1, pattern.size()) +
                                     " will be ignored"
                               : start + BandRange(pattern.size() + 1, bandCount) +
                                     " will be taken as 0 (not selected)");
    }

    const bool mosaic = inputs.chkMosaic != 0;
    for (const char* program : {"resample", "mrtmosaic"}) {
        if (!mosaic && std::string(program) == "mrtmosaic") {
            continue;
        }
        const std::string path = job.mrtDir + program;
        if (!fs.fileExists(path) && !fs.fileExists(path + ".exe")) {
            warnings.push_back("The MRT folder holds no " + std::string(program) +
                               " program: " + Shown(job.mrtDir));
        }
    }
    const std::string dataDir = DataFolderOf(job.mrtDir, host);
    std::string missing;
    for (const char* table : {"datum.txt", "spheroid.txt"}) {
        if (!fs.fileExists(dataDir + table)) {
            missing += std::string(missing.empty() ? "" : " and ") + table;
        }
    }
    if (!missing.empty()) {
        warnings.push_back("The MRT data folder lacks " + missing + ": " + Shown(dataDir));
    }

    // Nothing checks what is typed into these; MRT reads them as numbers.
    CheckNumber("The pixel size", inputs.cmbRes, Range::Any, warnings);
    if (CornerRule(job)) {
        CheckNumber("The north edge", inputs.txtNorth, Range::Latitude, warnings);
        CheckNumber("The west edge", inputs.txtWest, Range::Longitude, warnings);
        CheckNumber("The south edge", inputs.txtSouth, Range::Latitude, warnings);
        CheckNumber("The east edge", inputs.txtEast, Range::Longitude, warnings);
    }
    if (inputs.projection == Projection::Albers) {
        CheckNumber("The central meridian", inputs.txtCM, Range::Longitude, warnings);
        CheckNumber("The first standard parallel", inputs.txtSP1, Range::Latitude, warnings);
        CheckNumber("The second standard parallel", inputs.txtSP2, Range::Latitude, warnings);
        CheckNumber("The false easting", inputs.txtFE, Range::Any, warnings);
    }
}

void CheckFolder(const std::string& folder, const std::vector<std::string>& granuleFiles,
                 const std::string& separator, MrtHost host, std::vector<std::string>& warnings) {
    if (granuleFiles.empty()) {
        warnings.push_back("The folder holds no granules: " + Shown(folder));
    }
    // The folder's own name never reaches MRT's readers (the scripts name files relative to
    // it), but a granule's name does.
    for (const std::string& name : granuleFiles) {
        if (ParameterReaderBreaks(name, host)) {
            warnings.push_back(std::string("MRT cannot read a granule whose name holds ") +
                               (host == MrtHost::Posix ? ", = # $( or :" : ", = # or $(") + ": " +
                               Shown(folder + separator + name));
        }
    }
}

} // namespace quarvel
