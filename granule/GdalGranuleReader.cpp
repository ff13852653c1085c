/*
 * Describes a granule from GDAL's metadata: its product, its grids and one layer per
 * two-dimensional field or slice. GdalGranuleReader::read opens the file, GridFields lists the
 * subdatasets whose names GridAndField can take apart, and AddLayers turns each entry into layers.
 * Sizes and types come from the subdataset's description where it gives both; otherwise the field
 * is opened. A QuietGdal lives for the whole of read, so that messages put into a GranuleError are
 * from this reading.
 */
#include "granule/GdalGranuleReader.h"

#include "core/GranuleError.h"

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarvel {

namespace {

constexpr const char* GridPrefix = "HDF4_EOS:EOS_GRID:";

// Keeps GDAL's complaints off stderr while a granule is read, and keeps the last one for the
// error that follows. GDAL's handler stack belongs to the calling thread.
class QuietGdal {
public:
    QuietGdal() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        // Forgets errors from before, so that LastMessage cannot return a message left by earlier
        // work.
        CPLErrorReset();
    }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;

    static std::string LastMessage() { return CPLGetLastErrorMsg(); }
};

struct DatasetCloser {
    void operator()(GDALDatasetH dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, DatasetCloser>;

// Only the named driver may try the file, so one of another format gives null here even where GDAL
// could read it.
Dataset Open(const std::string& name, const char* driver) {
    const char* const drivers[] = {driver, nullptr};
    return Dataset(
        GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr));
}

std::string Unquote(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Grid and field of HDF4_EOS:EOS_GRID:"<file>":<grid>:<field>, where GDAL quotes a grid or
// field name that holds blanks.
std::optional<std::pair<std::string, std::string>> GridAndField(const std::string& name) {
    // rfind from position 0 tests the prefix only, without searching the rest of the name.
    if (name.rfind(GridPrefix, 0) != 0) {
        return std::nullopt;
    }
    std::size_t at = std::char_traits<char>::length(GridPrefix);
    // A quoted file name is skipped up to its closing quote, so a colon within the path splits
    // nothing. `at` ends up on the first character of the grid.
    if (name.compare(at, 1, "\"") == 0) {
        at = name.find("\":", at + 1);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        at += 2;
    } else {
        at = name.find(':', at);
        if (at == std::string::npos) {
            return std::nullopt;
        }
        at += 1;
    }
    // For a quoted grid the split is the colon after its closing quote. Where that is not found,
    // npos + 1 wraps to 0, which is why 0 counts as a failure below. The rest G:"16 days" splits
    // at its colon into G and 16 days.
    std::size_t split =
        name.compare(at, 1, "\"") == 0 ? name.find("\":", at + 1) + 1 : name.find(':', at);
    if (split == std::string::npos || split == 0 || split >= name.size()) {
        return std::nullopt;
    }
    return std::make_pair(Unquote(name.substr(at, split - at)), Unquote(name.substr(split + 1)));
}

// The HDF4 number type GDAL names at the end of a subdataset's description, as in
// "[4800x4800] NDVI grid (16-bit integer)". GDAL reads an int8 field as bytes, so the
// description is the only place that tells int8 from uint8.
std::optional<std::string> TypeFromDescription(const std::string& description) {
    // Each ending includes its opening bracket, so "(8-bit integer)" does not match a text that
    // ends in "(8-bit unsigned integer)".
    static const std::pair<const char*, const char*> names[] = {
        {"(8-bit integer)", "int8"},
        {"(8-bit unsigned integer)", "uint8"},
        {"(8-bit character)", "int8"},
        {"(8-bit unsigned character)", "uint8"},
        {"(16-bit integer)", "int16"},
        {"(16-bit unsigned integer)", "uint16"},
        {"(32-bit integer)", "int32"},
        {"(32-bit unsigned integer)", "uint32"},
        {"(32-bit floating-point)", "float32"},
        {"(64-bit floating-point)", "float64"},
    };
    for (const auto& [suffix, type] : names) {
        const std::size_t length = std::char_traits<char>::length(suffix);
        if (description.size() >= length &&
            description.compare(description.size() - length, length, suffix) == 0) {
            return std::string(type);
        }
    }
    return std::nullopt;
}

// The sizes in the brackets that open a subdataset's description, in the field's own order
// of dimensions: "[4800x4800] ..." gives {4800, 4800}; empty when there are none.
std::vector<std::size_t> DimensionsFromDescription(const std::string& description) {
    std::vector<std::size_t> sizes;
    if (description.empty() || description.front() != '[') {
        return {};
    }
    std::size_t at = 1;
    while (at < description.size()) {
        std::size_t end = at;
        while (end < description.size() &&
               std::isdigit(static_cast<unsigned char>(description[end]))) {
            ++end;
        }
        // No digits, or no character after them, means the brackets are malformed; the sizes read
        // so far are then discarded, not returned in part.
        if (end == at || end >= description.size()) {
            return {};
        }
        sizes.push_back(std::stoul(description.substr(at, end - at)));
        if (description[end] == ']') {
            return sizes;
        }
        if (description[end] != 'x') {
            return {};
        }
        at = end + 1;
    }
    return {};
}

std::string TypeOfBand(GDALRasterBandH band) {
    switch (GDALGetRasterDataType(band)) {
    case GDT_Byte: {
        // PIXELTYPE marks a byte band as signed; without it the band counts as uint8.
        const char* pixelType = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
        return pixelType && std::string(pixelType) == "SIGNEDBYTE" ? "int8" : "uint8";
    }
    case GDT_UInt16:
        return "uint16";
    case GDT_Int16:
        return "int16";
    case GDT_UInt32:
        return "uint32";
    case GDT_Int32:
        return "int32";
    case GDT_Float32:
        return "float32";
    case GDT_Float64:
        return "float64";
    default: {
        // Types without a case of their own here get GDAL's name in lower case: CFloat32 becomes
        // cfloat32.
        std::string name = GDALGetDataTypeName(GDALGetRasterDataType(band));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }
    }
}

std::string ProductFromFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "MOD13Q1.A2020001.hdf" gives "MOD13Q1"; a name without a dot is kept whole, as substr takes
    // npos for the rest.
    return name.substr(0, name.find('.'));
}

std::string Product(GDALDatasetH file, const std::string& path) {
    if (const char* shortName = GDALGetMetadataItem(file, "SHORTNAME", nullptr)) {
        // Trimmed before unquoting, because a blank outside the quotes would hide them; a value
        // left empty falls back to the file name.
        const std::string value = Unquote(Trim(shortName));
        if (!value.empty()) {
            return value;
        }
    }
    return ProductFromFileName(path);
}

// One grid field: the full name GDAL opens it by, its description, and the two names parsed from
// the full one.
struct FieldEntry {
    std::string subdataset;
    std::string description;
    std::string grid;
    std::string field;
};

// The HDF4 driver answers the SUBDATASETS domain only as a whole list, not item by item.
std::vector<FieldEntry> GridFields(GDALDatasetH file) {
    std::vector<FieldEntry> fields;
    CSLConstList subdatasets = GDALGetMetadata(file, "SUBDATASETS");
    // The keys are taken to count from 1 without gaps, so the first missing name ends the list.
    for (int i = 1;; ++i) {
        const std::string key = "SUBDATASET_" + std::to_string(i);
        const char* name = CSLFetchNameValue(subdatasets, (key + "_NAME").c_str());
        if (!name) {
            break;
        }
        const char* description = CSLFetchNameValue(subdatasets, (key + "_DESC").c_str());
        // Subdatasets that are not grid fields are passed over; a file with no others ends up as
        // NotHdfEosGrid in read.
        if (auto gridAndField = GridAndField(name)) {
            fields.push_back(
                {name, description ? description : "", gridAndField->first, gridAndField->second});
        }
    }
    return fields;
}

void AddLayers(const FieldEntry& entry, const std::string& path, GranuleInfo& info) {
    // A two-dimensional field (YDim, XDim in every MODIS grid) is known from its description;
    // only a field with more dimensions is opened, to learn which of them GDAL makes slices.
    const std::vector<std::size_t> sizes = DimensionsFromDescription(entry.description);
    const std::optional<std::string> type = TypeFromDescription(entry.description);
    // Rows come first in the description, so [3600x7200] means 3600 rows and 7200 columns. A
    // description without a known type goes on to the opening below even with two sizes.
    if (sizes.size() == 2 && type) {
        info.layers.push_back({entry.field, entry.grid, *type, sizes[1], sizes[0]});
        return;
    }
    const Dataset field = Open(entry.subdataset, "HDF4Image");
    if (!field || GDALGetRasterCount(field.get()) < 1) {
        throw GranuleError(GranuleError::Reason::UnreadableLayer, path,
                           entry.field + ": " + QuietGdal::LastMessage());
    }
    Layer layer;
    layer.grid = entry.grid;
    layer.dataType = type.value_or(TypeOfBand(GDALGetRasterBand(field.get(), 1)));
    layer.columns = static_cast<std::size_t>(GDALGetRasterXSize(field.get()));
    layer.rows = static_cast<std::size_t>(GDALGetRasterYSize(field.get()));
    const int slices = GDALGetRasterCount(field.get());
    // A single slice keeps the field's plain name; three slices of F become F_1, F_2 and F_3,
    // sharing grid, type and size.
    if (slices == 1) {
        layer.name = entry.field;
        info.layers.push_back(std::move(layer));
        return;
    }
    for (int slice = 1; slice <= slices; ++slice) {
        layer.name = entry.field + "_" + std::to_string(slice);
        info.layers.push_back(layer);
    }
}

} // namespace

GdalGranuleReader::GdalGranuleReader() {
    // call_once lets several threads construct readers at the same time; one registers the
    // drivers, and the others wait for it.
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
}

GranuleInfo GdalGranuleReader::read(const std::string& path) const {
    // Declared before the dataset, so it is destroyed after it and closing the file is silent too.
    const QuietGdal quiet;
    const Dataset file = Open(path, "HDF4");
    if (!file) {
        throw GranuleError(GranuleError::Reason::CannotOpen, path, QuietGdal::LastMessage());
    }
    const std::vector<FieldEntry> fields = GridFields(file.get());
    if (fields.empty()) {
        throw GranuleError(GranuleError::Reason::NotHdfEosGrid, path);
    }
    GranuleInfo info;
    info.product = Product(file.get(), path);
    for (const FieldEntry& entry : fields) {
        // Grids are listed once each, in the order their first field appears.
        if (std::find(info.grids.begin(), info.grids.end(), entry.grid) == info.grids.end()) {
            info.grids.push_back(entry.grid);
        }
        AddLayers(entry, path, info);
    }
    return info;
}

} // namespace quarvel
