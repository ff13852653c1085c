// Stand-ins for GDAL's gdalinfo, gdalwarp and gdalbuildvrt, and for this project's
// quarvel-warp (one source, built as each), for
// the tests of scripts that call them where GDAL is not installed (Windows under Wine). They
// read no HDF: they check their arguments as strictly as the real programs read them and
// write files named as the real ones.
//
// Layers. A granule (any file) holds the layers named by STANDIN_GDAL_LAYERS (names
// separated by "|", so that a name may hold blanks), or else STANDIN_BAND_COUNT layers
// sur_refl_b01, sur_refl_b02, ..., or else seven, all in the grid MOD_Grid_Standin.
//
// gdalinfo FILE prints the report GDAL's HDF4 driver gives: SHORTNAME (the file name up to
// its first '.') and one SUBDATASET_n_NAME/_DESC pair per layer.
// gdalwarp [options] INPUT OUTPUT takes the options the GDAL engine passes (-overwrite, -of
// GTiff, -r, -et, -t_srs, -tr X Y, -te W S E N, -multi, -wo), INPUT being
// HDF4_EOS:EOS_GRID:"<file>":<grid>:<layer> of an existing file and layer, or a .vrt written
// by the gdalbuildvrt stand-in; it writes OUTPUT, refusing an existing one without -overwrite.
// gdalbuildvrt [-overwrite] [-input_file_list LIST] OUTPUT [INPUT...] checks every input as
// gdalwarp does and writes OUTPUT listing them.
// quarvel-warp [options] GRANULE GRID:FIELD=OUTPUT... [+ GRANULE ...] takes gdalwarp's options
// (and -co, -q), checks every layer as gdalwarp checks its input, then writes each OUTPUT.
//
// Records. Each run appends one line to the file named by STANDIN_LOG, fields separated by
// tabs: program, exit code, working folder, arguments... UTF-8, "\n" ends.

#include "Platform.h"
#include "tests/common/TinyTiff.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using namespace standin;

namespace {

const std::string Grid = "MOD_Grid_Standin";
const std::string VrtHeader = "STANDIN VRT";

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string> Layers() {
    std::string names;
    std::vector<std::string> layers;
    if (Environment("STANDIN_GDAL_LAYERS", names) && !names.empty()) {
        std::istringstream in(names);
        for (std::string name; std::getline(in, name, '|');) {
            layers.push_back(name);
        }
        return layers;
    }
    std::string count;
    const int n =
        Environment("STANDIN_BAND_COUNT", count) && !count.empty() ? std::atoi(count.c_str()) : 7;
    for (int i = 1; i <= n; ++i) {
        layers.push_back(std::string("sur_refl_b") + (i < 10 ? "0" : "") + std::to_string(i));
    }
    return layers;
}

bool IsFile(const std::string& name) {
    std::error_code error;
    return fs::is_regular_file(PathFromUtf8(name), error);
}

// An input as GDAL opens it: a layer of an HDF-EOS grid in GDAL's quoted form, or a mosaic.
void CheckInput(const std::string& input) {
    const std::string prefix = "HDF4_EOS:EOS_GRID:\"";
    if (input.rfind(prefix, 0) != 0) {
        std::ifstream in(PathFromUtf8(input));
        std::string first;
        if (!in || !std::getline(in, first) || first != VrtHeader) {
            throw Failure("ERROR 4: " + input + ": No such file or directory");
        }
        return;
    }
    const std::size_t fileEnd = input.find("\":", prefix.size());
    if (fileEnd == std::string::npos) {
        throw Failure("ERROR 4: no closing quote after the file in " + input);
    }
    const std::string file = input.substr(prefix.size(), fileEnd - prefix.size());
    const std::string rest = input.substr(fileEnd + 2);
    const std::size_t colon = rest.find(':');
    if (!IsFile(file)) {
        throw Failure("ERROR 4: " + file + ": No such file or directory");
    }
    if (colon == std::string::npos || rest.substr(0, colon) != Grid) {
        throw Failure("ERROR 1: no grid " + rest.substr(0, colon) + " in " + file);
    }
    const std::string layer = rest.substr(colon + 1);
    for (const std::string& name : Layers()) {
        if (name == layer) {
            return;
        }
    }
    throw Failure("ERROR 1: no field \"" + layer + "\" in " + file);
}

bool Number(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

void WriteOutput(const std::string& name, bool overwrite, const std::string& text) {
    if (IsFile(name) && !overwrite) {
        throw Failure("ERROR 1: Output dataset " + name +
                      " exists, but some command line "
                      "options were provided indicating a "
                      "new dataset should be created");
    }
    std::ofstream out(PathFromUtf8(name), std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw Failure("ERROR 1: cannot write " + name);
    }
}

std::string Info(const std::vector<std::string>& args) {
    if (args.size() != 1 || !IsFile(args[0])) {
        throw Failure("gdalinfo failed - unable to open '" + (args.empty() ? "" : args[0]) + "'");
    }
    const std::string path = args[0];
    const std::size_t nameStart = path.find_last_of("\\/");
    const std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
    std::string text = "Driver: HDF4/Hierarchical Data Format Release 4\nFiles: " + path +
                       "\nMetadata:\n  SHORTNAME=" + name.substr(0, name.find('.')) +
                       "\nSubdatasets:\n";
    const std::vector<std::string> layers = Layers();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // GDAL quotes a field name that holds a blank.
        const std::string field =
            layers[i].find(' ') == std::string::npos ? layers[i] : "\"" + layers[i] + "\"";
        text += "  SUBDATASET_" + n + "_NAME=HDF4_EOS:EOS_GRID:\"" + path + "\":" + Grid + ":" +
                field + "\n  SUBDATASET_" + n + "_DESC=[4800x4800] " + layers[i] + " " + Grid +
                " (16-bit integer)\n";
    }
    return text;
}

// The options of `args` checked as gdalwarp reads them (quarvel-warp takes the same, and -co
// and -q); the files, and whether -overwrite was given.
std::vector<std::string> WarpFiles(const std::vector<std::string>& args, bool quarvelWarp,
                                   bool& overwrite) {
    static const std::map<std::string, std::size_t> arity = {
        {"-overwrite", 0}, {"-of", 1}, {"-r", 1},  {"-et", 1},    {"-t_srs", 1},
        {"-tr", 2},        {"-te", 4}, {"-wo", 1}, {"-multi", 0}, {"-co", 1}};
    static const std::map<std::string, std::size_t> ownArity = {
        {"-overwrite", 0}, {"-of", 1}, {"-r", 1},  {"-et", 1}, {"-t_srs", 1},
        {"-tr", 2},        {"-te", 4}, {"-co", 1}, {"-q", 0}};
    std::vector<std::string> files;
    overwrite = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.empty() || arg[0] != '-' || Number(arg) || !files.empty()) {
            files.push_back(arg);
            continue;
        }
        const auto option = (quarvelWarp ? ownArity : arity).find(arg);
        if (option == (quarvelWarp ? ownArity : arity).end()) {
            throw Failure("ERROR 6: Unknown option name '" + arg + "'");
        }
        if (i + option->second >= args.size()) {
            throw Failure("ERROR 6: " + arg + " option requires " + std::to_string(option->second) +
                          " argument(s)");
        }
        for (std::size_t k = 1; k <= option->second; ++k) {
            const std::string& value = args[i + k];
            if ((arg == "-tr" || arg == "-te" || arg == "-et") && !Number(value)) {
                throw Failure("ERROR 1: " + arg + " takes numbers, not \"" + value + "\"");
            }
        }
        if (arg == "-of" && args[i + 1] != "GTiff" && args[i + 1] != "COG") {
            throw Failure("ERROR 1: the stand-in writes GTiff or COG only, not " + args[i + 1]);
        }
        if (arg == "-co" && args[i + 1].find('=') == std::string::npos) {
            throw Failure("ERROR 1: -co takes NAME=VALUE, not \"" + args[i + 1] + "\"");
        }
        if (arg == "-t_srs" && args[i + 1].empty()) {
            throw Failure("ERROR 1: empty -t_srs");
        }
        overwrite = overwrite || arg == "-overwrite";
        i += option->second;
    }
    return files;
}

std::string Warp(const std::vector<std::string>& args) {
    bool overwrite = false;
    const std::vector<std::string> files = WarpFiles(args, false, overwrite);
    if (files.size() != 2) {
        throw Failure("ERROR 1: gdalwarp takes one input and one output here, not " +
                      std::to_string(files.size()) + " files");
    }
    CheckInput(files[0]);
    quarvel::test::TinyTiffShape shape;
    shape.description = "STANDIN GTIFF\n" + files[0] + "\n";
    WriteOutput(files[1], overwrite, quarvel::test::TinyTiff(shape));
    return "wrote " + files[1];
}

// quarvel-warp [options] GRANULE GRID:FIELD=OUTPUT... [+ GRANULE ...]: every layer of a
// granule checked as gdalwarp checks its input before any output is written, then the
// outputs written (replacing those there).
std::string QuarvelWarp(const std::vector<std::string>& args) {
    bool overwrite = false;
    const std::vector<std::string> files = WarpFiles(args, true, overwrite);
    std::vector<std::pair<std::string, std::string>> outputs; // input, output
    std::string granule;
    for (const std::string& file : files) {
        if (file == "+" || granule.empty()) {
            granule = file == "+" ? "" : file;
            continue;
        }
        // After the longest known layer name it starts with, as quarvel-warp splits it.
        std::size_t at = std::string::npos;
        for (const std::string& layer : Layers()) {
            const std::string name = Grid + ":" + layer;
            if (file.size() > name.size() && file.compare(0, name.size(), name) == 0 &&
                file[name.size()] == '=' && (at == std::string::npos || name.size() > at)) {
                at = name.size();
            }
        }
        if (at == std::string::npos) {
            at = file.find('=');
        }
        if (at == std::string::npos || at == 0 || at + 1 == file.size()) {
            throw Failure("quarvel-warp: \"" + file + "\" is not LAYER=OUTPUT.tif");
        }
        outputs.emplace_back("HDF4_EOS:EOS_GRID:\"" + granule + "\":" + file.substr(0, at),
                             file.substr(at + 1));
    }
    if (outputs.empty()) {
        throw Failure("quarvel-warp: a granule and at least one LAYER=OUTPUT.tif are needed");
    }
    std::string written;
    for (const auto& [input, output] : outputs) {
        CheckInput(input);
    }
    for (const auto& [input, output] : outputs) {
        quarvel::test::TinyTiffShape shape;
        shape.description = "STANDIN GTIFF\n" + input + "\n";
        WriteOutput(output, true, quarvel::test::TinyTiff(shape));
        written += (written.empty() ? "wrote " : ", ") + output;
    }
    return written;
}

std::string BuildVrt(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool overwrite = false;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-overwrite") {
            overwrite = true;
        } else if (arg == "-input_file_list" && i + 1 < args.size()) {
            std::ifstream list(PathFromUtf8(args[++i]));
            if (!list) {
                throw Failure("ERROR 4: cannot open " + args[i]);
            }
            for (std::string line; std::getline(list, line);) {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                if (!line.empty()) {
                    inputs.push_back(line);
                }
            }
        } else if (!arg.empty() && arg[0] == '-') {
            throw Failure("ERROR 6: Unknown option name '" + arg + "'");
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        throw Failure("ERROR 1: no output VRT named");
    }
    inputs.insert(inputs.end(), files.begin() + 1, files.end());
    if (inputs.empty()) {
        throw Failure("ERROR 1: No input dataset specified.");
    }
    std::string text = VrtHeader + "\n";
    for (const std::string& input : inputs) {
        CheckInput(input);
        text += input + "\n";
    }
    WriteOutput(files[0], overwrite, text);
    return "wrote " + files[0];
}

void Record(const std::string& program, int code, const std::vector<std::string>& args) {
    std::string recordPath;
    if (!Environment("STANDIN_LOG", recordPath) || recordPath.empty()) {
        return;
    }
    std::error_code error;
    std::string line =
        program + "\t" + std::to_string(code) + "\t" + PathToUtf8(fs::current_path(error));
    for (const std::string& arg : args) {
        line += "\t" + arg;
    }
    AppendInOneWrite(PathFromUtf8(recordPath), line + "\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = STANDIN_PROGRAM;
    const std::vector<std::string> args = Arguments(argc, argv);
    int code = 0;
    try {
        if (program == "gdalinfo") {
            std::cout << Info(args);
        } else {
            std::cout << program << ": "
                      << (program == "gdalwarp"       ? Warp(args)
                          : program == "quarvel-warp" ? QuarvelWarp(args)
                                                      : BuildVrt(args))
                      << std::endl;
        }
    } catch (const Failure& e) {
        code = 1;
        std::cerr << e.what() << std::endl;
    }
    Record(program, code, args);
    return code;
}
