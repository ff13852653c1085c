// Stand-ins for MRT 4.1's resample and mrtmosaic (one source, built as each). They read their
// parameter files and input lists exactly as the real programs were measured to (see
// MrtReading.cpp), fail with the real exit codes, and write files named as the real ones, so
// that a script that works against them works against MRT.
//
// Layers. The stand-ins read no HDF. A file that a stand-in wrote (a mosaic, or a resample
// output in .hdf) is a text: the line "STANDIN HDF LAYERS", then one layer name per line.
// An HDF-EOS granule has the layers its grid structure names (each DataFieldName, in order;
// three-dimensional fields are not told apart). Any other input (the empty granules tests
// make) has the layers named by STANDIN_LAYERS
// (names separated by blanks), or else STANDIN_BAND_COUNT layers sur_refl_b01,
// sur_refl_b02, ... (two digits), or else the seven layers sur_refl_b01 ... sur_refl_b07.
// A SPECTRAL_SUBSET (or -s) longer than the layers only warns; a shorter one leaves the rest
// unselected; one that selects nothing is refused (exit 11).
//
// Projections. resample takes MRT's RESAMPLING_TYPE words (NEAREST_NEIGHBOR or NN, BILINEAR
// or BI, CUBIC_CONVOLUTION, CC or CUBIC, NONE), projection types and DATUM words, any case,
// and refuses any other (exit 11). AEA, LCC, MERCAT, PS and TM need a datum or NODATUM with
// the axes as parameters 1 and 2 (both: exit 62; neither: exit 35); LA, SIN, HAM, MOL, IGH
// and ISIN need NODATUM with the sphere's radius as parameter 1 (a datum: 62; no radius: 35,
// the codes of the measured case). UTM_ZONE is a zone from 1 to 60, negative south.
//
// Outputs. resample writes, for a .tif output, one small whole GeoTIFF "<output without
// .tif>.<layer>.tif" per selected layer (its ImageDescription "STANDIN <layer>") (every
// whitespace character of the whole path, the layer's included, turned into '_', those at its ends
// having gone with the reading); for .hdf or .hdr, the one file, holding the selected layers.
// mrtmosaic writes its -o file holding the layers that -s selects of the first listed input. Both
// append a block of a few lines to their -g log, or to ./resample.log. resample also holds a
// uniquely named temporary file in the working folder while it runs, as MRT does.
//
// Test hooks (MRT has none). STANDIN_FAIL_INPUT: a run that reads an input whose name holds
// this text fails as MRT fails on an unreadable input (exit 18, nothing written).
// STANDIN_DELAY_MS: resample waits this long after writing its first output and before the
// rest (a run stopped meanwhile leaves an output begun); mrtmosaic waits before writing.
// STANDIN_HOLD_UNTIL: resample waits after its first output until this file exists (up to a
// minute), so that a test can fill the disk in between.
//
// A full disk. As MRT, resample keeps a GeoTIFF whose write failed with ENOSPC as far as it
// got, writes no further layer, and exits 0.
//
// Records. Each run appends one line to the file named by STANDIN_LOG, fields separated by
// tabs (Windows names cannot hold a tab): program, exit code, working folder, MRT data folder
// (MRT_DATA_DIR, else MRTDATADIR, else "<unset>"), message, arguments... UTF-8, "\n" ends.

#include "MrtReading.h"
#include "Platform.h"
#include "tests/common/TinyTiff.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

using namespace standin;

namespace {

const std::string LayerFileHeader = "STANDIN HDF LAYERS";

std::string Joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const std::string& part : parts) {
        out += (out.empty() ? "" : between) + part;
    }
    return out;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

bool DataFolder(std::string& folder) {
    return Environment("MRT_DATA_DIR", folder) || Environment("MRTDATADIR", folder);
}

bool ReadWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return true;
}

std::vector<std::string> DefaultLayers() {
    std::string names;
    if (Environment("STANDIN_LAYERS", names) && !Words(names).empty()) {
        return Words(names);
    }
    std::string count;
    long layers = 7;
    if (Environment("STANDIN_BAND_COUNT", count) && !count.empty()) {
        layers = std::strtol(count.c_str(), nullptr, 10);
    }
    std::vector<std::string> out;
    for (long i = 1; i <= layers; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "sur_refl_b%02ld", i);
        out.push_back(name);
    }
    return out;
}

void Delay() {
    std::string text;
    if (Environment("STANDIN_DELAY_MS", text) && !text.empty()) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::strtol(text.c_str(), nullptr, 10)));
    }
}

// Waits for the file STANDIN_HOLD_UNTIL names, when it names one.
void HoldIfTold() {
    std::string text;
    if (!Environment("STANDIN_HOLD_UNTIL", text) || text.empty()) {
        return;
    }
    std::error_code error;
    for (int tick = 0; tick < 6000 && !fs::exists(PathFromUtf8(text), error); ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FailIfTold(const std::string& input) {
    std::string text;
    if (Environment("STANDIN_FAIL_INPUT", text) && !text.empty() &&
        input.find(text) != std::string::npos) {
        throw Failure(ExitCannotOpenInput,
                      "cannot open input file " + input + " (STANDIN_FAIL_INPUT)");
    }
}

// The fields the first grid structure of an HDF-EOS file names: its StructMetadata is text.
std::vector<std::string> GridFields(const std::string& file) {
    const std::string begin = "GROUP=GridStructure";
    const std::size_t start = file.find(begin);
    const std::size_t stop = file.find("END_" + begin, start);
    std::vector<std::string> fields;
    if (start == std::string::npos || stop == std::string::npos) {
        return fields;
    }
    const std::string key = "DataFieldName=\"";
    for (std::size_t at = file.find(key, start); at < stop; at = file.find(key, at)) {
        at += key.size();
        const std::size_t end = file.find('"', at);
        if (end == std::string::npos || end > stop) {
            break;
        }
        fields.push_back(file.substr(at, end - at));
    }
    return fields;
}

std::vector<std::string> LayersOf(const fs::path& input) {
    FailIfTold(PathToUtf8(input));
    std::error_code error;
    std::string text;
    if (!fs::is_regular_file(input, error) || !ReadWhole(input, text)) {
        throw Failure(ExitCannotOpenInput, "cannot open input file " + PathToUtf8(input));
    }
    if (text.rfind(LayerFileHeader + "\n", 0) != 0) {
        const std::vector<std::string> fields = GridFields(text);
        return fields.empty() ? DefaultLayers() : fields;
    }
    std::vector<std::string> layers;
    std::istringstream lines(text.substr(LayerFileHeader.size() + 1));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            layers.push_back(line);
        }
    }
    return layers;
}

// A write that failed because the disk is full.
struct DiskFull {};

void WriteFile(const fs::path& path, const std::string& text) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
        if (out.is_open() && errno == ENOSPC) {
            throw DiskFull{};
        }
        throw Failure(ExitCannotOpenOutput, "cannot open output file " + PathToUtf8(path));
    }
}

void WriteLayerFile(const fs::path& path, const std::vector<std::string>& layers) {
    WriteFile(path, LayerFileHeader + "\n" + Joined(layers, "\n") + "\n");
}

// The block a run appends to its MRT log, written at the end in one piece.
class RunLog {
public:
    RunLog(const std::string& program, const std::vector<std::string>& args)
        : lines_{program + " " + Joined(args, " ")} {}

    // MRT opens its log before it reads anything, and stops when it cannot.
    void openAt(const std::string& pathUtf8) {
        path_ = PathFromUtf8(pathUtf8);
        if (!AppendInOneWrite(path_, "")) {
            throw Failure(ExitCannotOpenOutput, "cannot open log file " + pathUtf8);
        }
        opened_ = true;
    }

    void add(const std::string& line) { lines_.push_back(line); }

    void finish(int code, const std::string& message) {
        if (!opened_) {
            return;
        }
        add(code == 0 ? "Finished: " + message : "Error " + std::to_string(code) + ": " + message);
        AppendInOneWrite(path_, Joined(lines_, "\n") + "\n\n");
    }

private:
    std::vector<std::string> lines_;
    fs::path path_;
    bool opened_ = false;
};

// The layers a pattern of 0 and 1 selects, as MRT counts them.
std::vector<std::string> Selected(const std::vector<std::string>& layers,
                                  const std::vector<std::string>& pattern, RunLog& log) {
    std::vector<std::string> selected;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != "0" && pattern[i] != "1") {
            throw Failure(ExitInvalidField, "spectral subset holds \"" + pattern[i] + "\"");
        }
        if (i < layers.size() && pattern[i] == "1") {
            selected.push_back(layers[i]);
        }
    }
    if (pattern.size() > layers.size()) {
        log.add("Warning: the spectral subset has " + std::to_string(pattern.size()) +
                " entries, the input " + std::to_string(layers.size()) + " layers");
    }
    if (selected.empty()) {
        throw Failure(ExitInvalidField, "the spectral subset selects no layer");
    }
    return selected;
}

// The temporary file resample keeps in its working folder while it runs.
class TemporaryFile {
public:
    TemporaryFile() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path candidate = "TmpResample" + std::to_string(ProcessId()) + "_" +
                                       std::to_string(attempt) + ".tmp";
            if (CreateExclusively(candidate)) {
                path_ = candidate;
                return;
            }
        }
        throw Failure(ExitCannotOpenOutput, "cannot create a temporary file in the working folder");
    }
    ~TemporaryFile() {
        std::error_code error;
        fs::remove(path_, error);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

private:
    fs::path path_;
};

struct Options {
    std::string value(const std::string& flag) const {
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == flag) {
                return args[i + 1];
            }
        }
        return {};
    }
    bool has(const std::string& flag) const {
        for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == flag) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> args;
};

Options ReadOptions(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
    for (std::size_t i = 0; i < args.size(); i += 2) {
        bool known = false;
        for (const std::string& flag : flags) {
            known = known || args[i] == flag;
        }
        if (!known || i + 1 >= args.size()) {
            throw Failure(ExitUsage, "unexpected argument \"" + args[i] + "\"");
        }
    }
    return Options{args};
}

void Start(const Options& options, RunLog& log) {
    log.openAt(options.has("-g") ? options.value("-g") : "resample.log");
    std::string data;
    if (!DataFolder(data)) {
        throw Failure(ExitNoDataDir, "neither MRT_DATA_DIR nor MRTDATADIR is set");
    }
}

const std::vector<std::string>& Field(const ParameterFields& fields, const std::string& keyword,
                                      std::size_t count, int code = ExitInvalidField) {
    const auto found = fields.find(keyword);
    if (found == fields.end()) {
        throw Failure(code, "missing field " + keyword);
    }
    if (count != 0 && found->second.size() != count) {
        throw Failure(ExitInvalidField, keyword + " takes " + std::to_string(count) +
                                            " values, not " + std::to_string(found->second.size()));
    }
    return found->second;
}

void RequireNumbers(const ParameterFields& fields, const std::string& keyword, std::size_t count) {
    for (const std::string& value : Field(fields, keyword, count)) {
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        if (*end != '\0') {
            throw Failure(ExitInvalidField, keyword + " holds \"" + value + "\", not a number");
        }
    }
}

// The value of a one-word field, upper-cased, which must be one of `words`.
std::string OneOf(const ParameterFields& fields, const std::string& keyword,
                  const std::set<std::string>& words) {
    const std::string value = AsciiUpper(Field(fields, keyword, 1)[0]);
    if (words.count(value) == 0) {
        throw Failure(ExitInvalidField, keyword + " holds \"" + value + "\"");
    }
    return value;
}

// MRT's projections, resampling words and datums, and which projections take a datum (or
// NODATUM with the ellipsoid's axes as parameters 1 and 2) and which are drawn on a sphere
// (NODATUM with its radius as parameter 1).
void CheckProjection(const ParameterFields& fields) {
    OneOf(fields, "RESAMPLING_TYPE",
          {"NEAREST_NEIGHBOR", "NN", "BILINEAR", "BI", "CUBIC_CONVOLUTION", "CC", "CUBIC", "NONE"});
    const std::string type = OneOf(fields, "OUTPUT_PROJECTION_TYPE",
                                   {"AEA", "ER", "GEO", "HAM", "IGH", "ISIN", "LA", "LCC", "MOL",
                                    "MERCAT", "PS", "SIN", "TM", "UTM"});
    const std::vector<std::string>& parameters = Field(fields, "OUTPUT_PROJECTION_PARAMETERS", 15);
    const auto nonZero = [&parameters](std::size_t i) {
        return std::strtod(parameters[i].c_str(), nullptr) != 0;
    };
    std::string datum = "WGS84";
    if (fields.count("DATUM") != 0) {
        datum = OneOf(fields, "DATUM", {"WGS84", "NAD83", "NAD27", "WGS66", "WGS72", "NODATUM"});
    }
    const bool hasDatum = datum != "NODATUM";
    const std::set<std::string> datumOrAxes = {"AEA", "LCC", "MERCAT", "PS", "TM"};
    const std::set<std::string> sphere = {"LA", "SIN", "HAM", "MOL", "IGH", "ISIN"};
    if (datumOrAxes.count(type) != 0) {
        const bool axes = nonZero(0) || nonZero(1);
        if (hasDatum && axes) {
            throw Failure(ExitDatumAndAxes, type + " has both a datum and the ellipsoid's axes");
        }
        if (!hasDatum && !axes) {
            throw Failure(ExitNeitherDatumNorAxes, type + " has neither a datum nor the axes");
        }
    } else if (sphere.count(type) != 0) {
        if (hasDatum) {
            throw Failure(ExitDatumAndAxes, type + " takes NODATUM with its sphere's radius");
        }
        if (!nonZero(0)) {
            throw Failure(ExitNeitherDatumNorAxes, type + " has no sphere's radius");
        }
    }
    if (fields.count("UTM_ZONE") != 0) {
        const std::string& zone = Field(fields, "UTM_ZONE", 1)[0];
        char* end = nullptr;
        const long number = std::strtol(zone.c_str(), &end, 10);
        if (*end != '\0' || number == 0 || number < -60 || number > 60) {
            throw Failure(ExitInvalidField, "UTM_ZONE holds \"" + zone + "\"");
        }
    }
}

// Everything resample requires of a parameter file besides its two names.
void CheckSettings(const ParameterFields& fields) {
    Field(fields, "SPECTRAL_SUBSET", 0);
    RequireNumbers(fields, "OUTPUT_PROJECTION_PARAMETERS", 15);
    CheckProjection(fields);
    RequireNumbers(fields, "OUTPUT_PIXEL_SIZE", 1);
    if (fields.count("SPATIAL_SUBSET_UL_CORNER") + fields.count("SPATIAL_SUBSET_LR_CORNER") != 0) {
        RequireNumbers(fields, "SPATIAL_SUBSET_UL_CORNER", 2);
        RequireNumbers(fields, "SPATIAL_SUBSET_LR_CORNER", 2);
    }
}

std::string Resample(const std::vector<std::string>& args, RunLog& log) {
    const Options options = ReadOptions(args, {"-p", "-g"});
    Start(options, log);
    const std::string parameterFile = options.value("-p");
    if (parameterFile.empty()) {
        throw Failure(ExitUsage, "no parameter file (-p)");
    }
    std::string text;
    if (!ReadWhole(PathFromUtf8(parameterFile), text)) {
        throw Failure(ExitCannotOpenInput, "cannot open parameter file " + parameterFile);
    }
    log.add("Parameter file: " + parameterFile);
    const ParameterFields fields = ReadParameterFile(text, EnvironmentAsFileText);
    const std::string input = Field(fields, "INPUT_FILENAME", 1, ExitBadInputName)[0];
    std::string output = Field(fields, "OUTPUT_FILENAME", 1, ExitBadOutputExtension)[0];
    CheckSettings(fields);
    if (!EndsWithIgnoringCase(input, ".hdf")) {
        throw Failure(ExitBadInputExtension,
                      "input file " + FileTextToUtf8(input) + " is neither HDF-EOS nor raw binary");
    }
    const bool tif = EndsWithIgnoringCase(output, ".tif");
    if (!tif && !EndsWithIgnoringCase(output, ".hdf") && !EndsWithIgnoringCase(output, ".hdr")) {
        throw Failure(ExitBadOutputExtension,
                      "output file " + FileTextToUtf8(output) + " has no known extension");
    }
    log.add("Input: " + FileTextToUtf8(input));

    const std::vector<std::string> layers =
        Selected(LayersOf(PathFromFileText(input)), Field(fields, "SPECTRAL_SUBSET", 0), log);
    const TemporaryFile temporary;
    std::vector<std::string> written;
    if (tif) {
        for (char& c : output) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                c = '_';
            }
        }
        const std::string stem = output.substr(0, output.size() - 4);
        for (const std::string& layer : layers) {
            std::string name = stem + "." + layer + ".tif";
            for (char& c : name) {
                if (c == ' ' || (c >= '\t' && c <= '\r')) {
                    c = '_';
                }
            }
            quarvel::test::TinyTiffShape shape;
            shape.description = "STANDIN " + layer;
            written.push_back(FileTextToUtf8(name));
            try {
                WriteFile(PathFromFileText(name), quarvel::test::TinyTiff(shape));
            } catch (const DiskFull&) {
                log.add("Warning: the disk is full: " + written.back() + " is cut short");
                break;
            }
            if (written.size() == 1) {
                Delay();
                HoldIfTold();
            }
        }
    } else {
        Delay();
        WriteLayerFile(PathFromFileText(output), layers);
        written.push_back(FileTextToUtf8(output));
    }
    for (const std::string& name : written) {
        log.add("Output: " + name);
    }
    return FileTextToUtf8(input) + " -> " + Joined(written, "; ");
}

std::string Mosaic(const std::vector<std::string>& args, RunLog& log) {
    const Options options = ReadOptions(args, {"-i", "-o", "-s", "-g"});
    Start(options, log);
    const std::string list = options.value("-i");
    const std::string output = options.value("-o");
    if (list.empty() || output.empty()) {
        throw Failure(ExitUsage, "needs -i LIST and -o FILE");
    }
    std::string text;
    if (!ReadWhole(PathFromUtf8(list), text)) {
        throw Failure(ExitCannotOpenInput, "cannot open input list " + list);
    }
    const std::vector<std::string> inputs = ReadMosaicList(text, EnvironmentAsFileText);
    if (inputs.empty()) {
        throw Failure(ExitCannotOpenInput, "no input files in " + list);
    }
    std::vector<std::string> layers;
    for (const std::string& input : inputs) {
        if (!EndsWithIgnoringCase(input, ".hdf")) {
            throw Failure(ExitBadInputExtension,
                          "input file " + FileTextToUtf8(input) + " is not HDF-EOS");
        }
        const std::vector<std::string> ofInput = LayersOf(PathFromFileText(input));
        if (layers.empty()) {
            layers = ofInput;
        }
        log.add("Input: " + FileTextToUtf8(input));
    }
    if (options.has("-s")) {
        layers = Selected(layers, Words(options.value("-s")), log);
    }
    Delay();
    WriteLayerFile(PathFromUtf8(output), layers);
    log.add("Output: " + output);
    return std::to_string(inputs.size()) + " files -> " + output;
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

void Record(const std::string& program, int code, const std::string& message,
            const std::vector<std::string>& args) {
    std::string recordPath;
    if (!Environment("STANDIN_LOG", recordPath) || recordPath.empty()) {
        return;
    }
    std::string data;
    if (!DataFolder(data)) {
        data = "<unset>";
    }
    std::error_code error;
    std::string line = program + "\t" + std::to_string(code) + "\t" +
                       PathToUtf8(fs::current_path(error)) + "\t" + data + "\t" + OneLine(message);
    for (const std::string& arg : args) {
        line += "\t" + arg;
    }
    AppendInOneWrite(PathFromUtf8(recordPath), line + "\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = STANDIN_PROGRAM;
    const std::vector<std::string> args = Arguments(argc, argv);
    RunLog log(program, args);
    int code = 0;
    std::string message;
    try {
        message = program == "mrtmosaic" ? Mosaic(args, log) : Resample(args, log);
        std::cout << program << ": " << message << std::endl;
    } catch (const Failure& e) {
        code = e.code();
        message = e.what();
        std::cerr << program << ": " << message << std::endl;
    }
    log.finish(code, message);
    Record(program, code, message, args);
    return code;
}
