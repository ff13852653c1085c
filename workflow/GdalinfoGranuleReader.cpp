/*
 * Builds a granule's description by running gdalinfo and reading its text report. The report's
 * lines are first gathered into numbered entries, where a subdataset's name line and description
 * line meet, and only entries that got both a field and at least two dimensions become layers. A
 * program that fails and a report without a usable grid field both end in a GranuleError, with
 * different reasons. The parsing is separate from running the program, so it works on any report
 * text.
 */
#include "workflow/GdalinfoGranuleReader.h"

#include "core/GranuleError.h"
#include "workflow/ProgramOutput.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace quarvel {

namespace {

// A type that is not in the table is passed on in gdalinfo's own words rather than refused.
std::string TypeNamed(const std::string& description) {
    static const std::map<std::string, std::string> types = {
        {"8-bit integer", "int8"},
        {"8-bit unsigned integer", "uint8"},
        {"16-bit integer", "int16"},
        {"16-bit unsigned integer", "uint16"},
        {"32-bit integer", "int32"},
        {"32-bit unsigned integer", "uint32"},
        {"32-bit floating-point", "float32"},
        {"64-bit floating-point", "float64"},
    };
    const auto found = types.find(description);
    return found == types.end() ? description : found->second;
}

// The carriage return matters: getline splits at the line feed only, so a CRLF report leaves one
// at the end of each line, and ReadSubdatasetDescription counts on ")" being the last character.
std::string Trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    const std::size_t end = text.find_last_not_of(" \t\r");
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

// Removes one outer pair only. The size test keeps a single quote mark from counting as both ends.
std::string Unquoted(const std::string& text) {
    return text.size() >= 2 && text.front() == '"' && text.back() == '"'
               ? text.substr(1, text.size() - 2)
               : text;
}

struct Subdataset {
    std::string grid;
    std::string field;
    // In the report's order: rows, columns, then slices if there are any.
    std::vector<std::size_t> dimensions;
    std::string type;
};

// HDF4_EOS:EOS_GRID:"<file>":<grid>:<field>; the file may hold colons itself. False, the entry
// untouched, for a subdataset that is not a grid's field.
bool ReadSubdatasetName(const std::string& value, Subdataset& entry) {
    // Searching from the end keeps a colon in the file's path from being taken for a separator. In
    // HDF4_EOS:EOS_GRID:"C:\a.hdf":G:f the match is at 27, so the rest starts at 29 and is "G:f".
    const std::size_t fileEnd = value.rfind("\":");
    if (value.rfind("HDF4_EOS:EOS_GRID:", 0) != 0 || fileEnd == std::string::npos) {
        return false;
    }
    const std::string rest = value.substr(fileEnd + 2);
    const std::size_t colon = rest.find(':');
    // GDAL puts a field name that holds a blank in double quotes.
    entry.grid = Unquoted(rest.substr(0, colon));
    // Without a second colon the field stays empty, and GranuleFromGdalinfo then passes the entry
    // over.
    entry.field = colon == std::string::npos ? std::string() : Unquoted(rest.substr(colon + 1));
    return true;
}

// [<rows>x<columns>(x<slices>)] <field> <grid> (<type>)
void ReadSubdatasetDescription(const std::string& value, Subdataset& entry) {
    const std::size_t close = value.find(']');
    // The last "(" is used, so one inside a field or grid name does not start the type.
    const std::size_t open = value.rfind('(');
    if (value.empty() || value[0] != '[' || close == std::string::npos) {
        return;
    }
    std::istringstream sizes(value.substr(1, close - 1));
    for (std::string size; std::getline(sizes, size, 'x');) {
        entry.dimensions.push_back(std::stoul(size));
    }
    if (open != std::string::npos && open > close) {
        // The 2 taken off stands for the "(" and the final ")": "(16-bit integer)" has 16
        // characters and leaves 14.
        entry.type = TypeNamed(value.substr(open + 1, value.size() - open - 2));
    }
}

// The subdatasets by number, and the product's short name into `product` when gdalinfo shows it.
std::map<int, Subdataset> ReadSubdatasets(const std::string& text, std::string& product) {
    std::map<int, Subdataset> subdatasets;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = Trimmed(line);
        // Only the first SHORTNAME counts; later ones fall through and are dropped as not being
        // subdataset lines.
        if (line.rfind("SHORTNAME=", 0) == 0 && product.empty()) {
            product = line.substr(10);
            continue;
        }
        int number = 0;
        char kind[8] = {};
        int used = 0;
        // sscanf does not count %n in its result, so 2 shows only that the number and the kind
        // were read. `used` stays 0 unless the "=" matched too. For "SUBDATASET_3_NAME=" it
        // becomes 18, where the value starts.
        if (std::sscanf(line.c_str(), "SUBDATASET_%d_%4[A-Z]=%n", &number, kind, &used) < 2 ||
            used == 0) {
            continue;
        }
        const std::string value = line.substr(static_cast<std::size_t>(used));
        Subdataset& entry = subdatasets[number];
        if (std::string(kind) == "NAME") {
            if (!ReadSubdatasetName(value, entry)) {
                // The description line that follows makes the entry anew, but with no field, so it
                // still gives no layer.
                subdatasets.erase(number);
            }
        } else if (std::string(kind) == "DESC") {
            ReadSubdatasetDescription(value, entry);
        }
    }
    return subdatasets;
}

// A field of three dimensions gives a layer of each slice, the slice numbered from 1.
void AddLayers(const Subdataset& entry, GranuleInfo& info) {
    // Keeps each grid once, in the order of first appearance.
    if (std::find(info.grids.begin(), info.grids.end(), entry.grid) == info.grids.end()) {
        info.grids.push_back(entry.grid);
    }
    // Needs at least two dimensions, which the caller has checked. Layer takes columns before
    // rows, the reverse of the report's order.
    Layer layer{entry.field, entry.grid, entry.type, entry.dimensions[1], entry.dimensions[0]};
    // A third dimension of 1 counts as a plain field and keeps its name without a suffix; one of 3
    // gives "<field>_1" to "<field>_3".
    const std::size_t slices = entry.dimensions.size() > 2 ? entry.dimensions[2] : 1;
    if (slices == 1) {
        info.layers.push_back(layer);
        return;
    }
    for (std::size_t slice = 1; slice <= slices; ++slice) {
        Layer part = layer;
        part.name = entry.field + "_" + std::to_string(slice);
        info.layers.push_back(part);
    }
}

} // namespace

GranuleInfo GranuleFromGdalinfo(const std::string& text, const std::string& path) {
    GranuleInfo info;
    const std::map<int, Subdataset> subdatasets = ReadSubdatasets(text, info.product);
    // The map runs in order of subdataset number, which fixes the order of the layers and grids.
    for (const auto& [number, entry] : subdatasets) {
        (void)number;
        if (entry.field.empty() || entry.dimensions.size() < 2) {
            continue;
        }
        AddLayers(entry, info);
    }
    if (info.layers.empty()) {
        throw GranuleError(GranuleError::Reason::NotHdfEosGrid, path);
    }
    if (info.product.empty()) {
        // Both separators are accepted whatever the platform: "D:\in\MOD09A1.A2020001.hdf" gives
        // "MOD09A1". A name without a "." is used whole.
        const std::size_t nameStart = path.find_last_of("\\/");
        const std::string name = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
        info.product = name.substr(0, name.find('.'));
    }
    return info;
}

GdalinfoGranuleReader::GdalinfoGranuleReader(std::string gdalFolder)
    : gdalFolder_(std::move(gdalFolder)) {}

GranuleInfo GdalinfoGranuleReader::read(const std::string& path) const {
    std::string output;
    const std::string program = gdalFolder_ + "gdalinfo";
    // The path goes as an argument of its own. On failure, the message allows that the program
    // never ran only if it printed nothing.
    if (!ProgramOutput(program, {path}, output)) {
        throw GranuleError(GranuleError::Reason::CannotOpen, path,
                           output.empty() ? program + " did not run or could not read it"
                                          : program + " could not read it");
    }
    return GranuleFromGdalinfo(output, path);
}

} // namespace quarvel
