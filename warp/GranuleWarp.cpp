#include "warp/GranuleWarp.h"

#include "core/quality/QualityRules.h"
#include "granule/GdalCog.h"
#include "warp/PixelMap.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>

#ifdef _WIN32
#include <process.h>
#define QUARVEL_PROCESS_ID _getpid
#else
#include <unistd.h>
#define QUARVEL_PROCESS_ID getpid
#endif

namespace quarvel::warp {

namespace {

std::string GdalMessage() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? std::string(": ") + message : "";
}

struct Dataset {
    GDALDatasetH handle = nullptr;
    Dataset() = default;
    explicit Dataset(GDALDatasetH h) : handle(h) {}
    Dataset(Dataset&& other) noexcept : handle(other.handle) { other.handle = nullptr; }
    Dataset& operator=(Dataset&& other) noexcept {
        std::swap(handle, other.handle);
        return *this;
    }
    ~Dataset() {
        if (handle != nullptr) {
            GDALClose(handle);
        }
    }
};

Dataset OpenRaster(const std::string& name) {
    CPLErrorReset();
    return Dataset(
        GDALOpenEx(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
}

// The granule's layers: their subdataset names (HDF4_EOS:EOS_GRID:"file":grid:field).
std::vector<std::string> SubdatasetsOf(GDALDatasetH granule) {
    std::vector<std::string> names;
    char** metadata = GDALGetMetadata(granule, "SUBDATASETS");
    for (int i = 0; metadata != nullptr && metadata[i] != nullptr; ++i) {
        const char* item = metadata[i];
        const char* equals = std::strchr(item, '=');
        if (equals != nullptr && std::strncmp(item, "SUBDATASET_", 11) == 0 &&
            std::string(item, equals).size() > 5 &&
            std::string(item, equals).compare(std::string(item, equals).size() - 5, 5, "_NAME") ==
                0) {
            names.emplace_back(equals + 1);
        }
    }
    return names;
}

// The grid and field a subdataset name ends in: HDF4_EOS:EOS_GRID:"file":GRID:FIELD, the
// field quoted by GDAL when it has spaces.
struct GridField {
    std::string grid;
    std::string field;
};

GridField GridFieldOf(const std::string& name) {
    std::string rest;
    GridField names;
    if (name.size() > 1 && name.back() == '"') {
        const std::size_t open = name.rfind('"', name.size() - 2);
        if (open == std::string::npos || open == 0) {
            return {"", name};
        }
        names.field = name.substr(open + 1, name.size() - open - 2);
        rest = name.substr(0, open - 1);
    } else {
        const std::size_t colon = name.rfind(':');
        names.field = colon == std::string::npos ? name : name.substr(colon + 1);
        rest = colon == std::string::npos ? "" : name.substr(0, colon);
    }
    const std::size_t colon = rest.rfind(':');
    names.grid = colon == std::string::npos ? rest : rest.substr(colon + 1);
    return names;
}

// The subdataset a layer argument names: itself, GRID:FIELD or FIELD.
std::string ResolveLayer(const std::string& layer, const std::vector<std::string>& subdatasets,
                         const std::string& granule) {
    std::vector<std::string> found;
    for (const std::string& name : subdatasets) {
        const GridField names = GridFieldOf(name);
        if (name == layer || names.grid + ":" + names.field == layer) {
            return name;
        }
        if (names.field == layer) {
            found.push_back(name);
        }
    }
    if (found.size() == 1) {
        return found.front();
    }
    if (found.empty()) {
        std::string known;
        for (const std::string& name : subdatasets) {
            known += (known.empty() ? "" : ", ") + GridFieldOf(name).field;
        }
        throw WarpError("the granule \"" + granule + "\" has no layer \"" + layer +
                        "\"; its layers: " + known);
    }
    throw WarpError("\"" + layer + "\" is a layer of more than one grid of \"" + granule +
                    "\"; name it GRID:FIELD");
}

// The part of a layer's grid that decides its pixel map.
using GridKey = std::tuple<int, int, std::array<double, 6>, std::string>;

// The grid's CRS is taken once per grid of a granule: exporting it from each layer would cost
// as much as reading a small layer.
GridKey KeyOf(GDALDatasetH layer, const std::string& wkt) {
    std::array<double, 6> transform{};
    GDALGetGeoTransform(layer, transform.data());
    return {GDALGetRasterXSize(layer), GDALGetRasterYSize(layer), transform, wkt};
}

template <class T>
void Gather(const std::uint32_t* offsets, std::size_t count, const unsigned char* window,
            unsigned char* output, const unsigned char* fill) {
    T value;
    std::memcpy(&value, fill, sizeof(T));
    const T* in = reinterpret_cast<const T*>(window);
    T* out = reinterpret_cast<T*>(output);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = offsets[i];
        out[i] = at == PixelMap::None ? value : in[at];
    }
}

// The output pixels [first, first + count) of a bilinear or cubic map, each the weighted mean
// of the kernel's input pixels that lie in the input and are not nodata (GDAL leaves those
// out alike; its cubic kernel turns bilinear by the input's edges), rounded and clamped to the
// type as GDAL does; the fill where the input pixel
// holding its position is outside or nodata, or where nothing is left to weigh.
template <class T>
void Resample(const PixelMap& map, std::size_t first, std::size_t count,
              const unsigned char* window, unsigned char* output, const unsigned char* fill,
              bool hasNoData, double noData) {
    T value;
    std::memcpy(&value, fill, sizeof(T));
    const T* in = reinterpret_cast<const T*>(window);
    T* out = reinterpret_cast<T*>(output);
    const int allTaps = KernelTaps(map.resampling);
    float wx[4], wy[4];
    const std::size_t width = static_cast<std::size_t>(map.windowWidth);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t at = map.offsets[first + i];
        if (at == PixelMap::None || (hasNoData && static_cast<double>(in[at]) == noData)) {
            out[i] = value;
            continue;
        }
        Kernel kernel = map.kernels[first + i];
        Resampling resampling = map.resampling;
        int taps = allTaps;
        // As GDAL's cubic kernel: bilinear where its taps reach beyond the input.
        if (resampling == Resampling::Cubic &&
            (kernel.column < 0 || kernel.column + 3 >= map.sourceWidth || kernel.row < 0 ||
             kernel.row + 3 >= map.sourceHeight)) {
            resampling = Resampling::Bilinear;
            taps = 2;
            kernel.column += 1;
            kernel.row += 1;
        }
        KernelWeights(resampling, kernel.fx, wx);
        KernelWeights(resampling, kernel.fy, wy);
        double sum = 0, weight = 0;
        for (int j = 0; j < taps; ++j) {
            const int row = kernel.row + j;
            if (row < 0 || row >= map.sourceHeight) {
                continue;
            }
            const T* line = in + static_cast<std::size_t>(row - map.windowY) * width;
            for (int k = 0; k < taps; ++k) {
                const int column = kernel.column + k;
                if (column < 0 || column >= map.sourceWidth) {
                    continue;
                }
                const double v = static_cast<double>(line[column]);
                if (hasNoData && v == noData) {
                    continue;
                }
                const double w = static_cast<double>(wx[k]) * wy[j];
                sum += w * v;
                weight += w;
            }
        }
        if (weight < 1e-5) {
            out[i] = value;
            continue;
        }
        const double mean = sum / weight;
        if constexpr (std::is_integral_v<T>) {
            const double low = static_cast<double>(std::numeric_limits<T>::lowest());
            const double high = static_cast<double>(std::numeric_limits<T>::max());
            out[i] = mean < low    ? std::numeric_limits<T>::lowest()
                     : mean > high ? std::numeric_limits<T>::max()
                                   : static_cast<T>(std::floor(mean + 0.5));
        } else {
            out[i] = static_cast<T>(mean);
        }
    }
}

void ResamplePixels(const PixelMap& map, std::size_t first, std::size_t count, GDALDataType type,
                    bool signedByte, const unsigned char* window, unsigned char* output,
                    const std::vector<unsigned char>& fill, bool hasNoData, double noData) {
    const auto run = [&](auto zero) {
        Resample<decltype(zero)>(map, first, count, window, output, fill.data(), hasNoData, noData);
    };
    switch (type) {
    case GDT_Byte:
        return signedByte ? run(std::int8_t{}) : run(std::uint8_t{});
    case GDT_UInt16:
        return run(std::uint16_t{});
    case GDT_Int16:
        return run(std::int16_t{});
    case GDT_UInt32:
        return run(std::uint32_t{});
    case GDT_Int32:
        return run(std::int32_t{});
    case GDT_Float32:
        return run(float{});
    case GDT_Float64:
        return run(double{});
    default:
        break;
    }
    throw WarpError(std::string("a layer of type ") + GDALGetDataTypeName(type) +
                    " cannot be resampled by -r bilinear or cubic");
}

// The output pixels [first, first + count) of the map, gathered from the window.
void GatherPixels(const PixelMap& map, std::size_t first, std::size_t count, int bytes,
                  const unsigned char* window, unsigned char* output,
                  const std::vector<unsigned char>& fill) {
    const std::uint32_t* offsets = map.offsets.data() + first;
    switch (bytes) {
    case 1:
        return Gather<std::uint8_t>(offsets, count, window, output, fill.data());
    case 2:
        return Gather<std::uint16_t>(offsets, count, window, output, fill.data());
    case 4:
        return Gather<std::uint32_t>(offsets, count, window, output, fill.data());
    case 8:
        return Gather<std::uint64_t>(offsets, count, window, output, fill.data());
    default:
        break;
    }
    struct Wide {
        unsigned char b[16];
    };
    if (bytes == 16) {
        return Gather<Wide>(offsets, count, window, output, fill.data());
    }
    throw WarpError("a layer of " + std::to_string(bytes) + " bytes a pixel cannot be warped");
}

// Kept from one layer to the next, so that each layer does not fault in fresh pages.
struct Buffers {
    std::vector<unsigned char> window;
    std::vector<unsigned char> pixels;
};

// Replaces the GTiff at `temporary` by its copy through GDAL's COG driver with `creation`.
void CopyAsCog(const std::string& temporary, const std::vector<std::string>& creation) {
    const std::string copy = temporary + ".cog";
    const std::string problem = CopyThroughCog(temporary, copy, creation);
    VSIUnlink(temporary.c_str());
    if (!problem.empty()) {
        throw WarpError("cannot write the COG of \"" + temporary + "\"" + problem);
    }
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::u8path(copy), std::filesystem::u8path(temporary),
                            renamed);
    if (renamed) {
        VSIUnlink(copy.c_str());
        throw WarpError("cannot write \"" + temporary + "\": " + renamed.message());
    }
}

std::string TemporaryName(const std::string& output) {
    return output + ".part" + std::to_string(QUARVEL_PROCESS_ID()) + ".tif";
}

// A metadata item of the layer (GDAL gives a field's attributes to its dataset), else of its
// band; null when neither has it.
const char* LayerItem(GDALDatasetH layer, GDALRasterBandH band, const char* name) {
    const char* value = GDALGetMetadataItem(layer, name, nullptr);
    return value != nullptr ? value : GDALGetMetadataItem(band, name, nullptr);
}

// What the output tells of its layer: its value in GDAL's convention (value = stored * scale
// + offset) as the band's scale and offset, units and long_name as the band's unit type and
// description. Products differ in which way their files' scale_factor goes (MOD13's 10000
// means divide): where the product's table knows the layer, the table says it; elsewhere
// MODIS's own rule, value = scale_factor * (stored - add_offset).
void DescribeBand(GDALDatasetH layer, GDALRasterBandH band, GDALRasterBandH out,
                  const std::string& product, const std::string& layerName) {
    const char* scaleText = LayerItem(layer, band, "scale_factor");
    const char* offsetText = LayerItem(layer, band, "add_offset");
    if (const std::optional<PhysicalScale> known = PhysicalScaleOf(product, layerName)) {
        const bool multiply = known->direction == PhysicalScale::Direction::Multiply;
        GDALSetRasterScale(out, multiply ? known->factor : 1 / known->factor);
        const double offset = multiply ? known->offset : -known->offset / known->factor;
        GDALSetRasterOffset(out, offset == 0 ? 0.0 : offset);
    } else if (scaleText != nullptr || offsetText != nullptr) {
        const double scale = scaleText != nullptr ? CPLAtof(scaleText) : 1.0;
        const double offset = offsetText != nullptr ? CPLAtof(offsetText) : 0.0;
        GDALSetRasterScale(out, scale);
        GDALSetRasterOffset(out, offset == 0 ? 0.0 : -scale * offset);
    }
    if (const char* units = LayerItem(layer, band, "units")) {
        GDALSetRasterUnitType(out, units);
    }
    const char* longName = LayerItem(layer, band, "long_name");
    GDALSetDescription(out, longName != nullptr ? longName : GDALGetDescription(band));
}

// Writes one layer's GeoTIFF, as gdalwarp writes it, under a temporary name, then renames it.
void WriteLayer(const WarpRequest& request, GDALDatasetH layer, const PixelMap& map,
                const std::string& layerName, const std::string& output, Buffers& buffers,
                const std::vector<std::pair<std::string, std::string>>& granule, int slice,
                const std::string& product) {
    // A slice of a three-dimensional field is one band of it; any other layer is one band.
    GDALRasterBandH band = GDALGetRasterBand(layer, slice > 0 ? slice : 1);
    if (band == nullptr || (slice == 0 && GDALGetRasterCount(layer) != 1)) {
        throw WarpError("the layer \"" + layerName + "\" is not a single band (" +
                        std::to_string(GDALGetRasterCount(layer)) +
                        " bands); name a slice of it as FIELD_N, N from 1");
    }
    const GDALDataType type = GDALGetRasterDataType(band);
    const int bytes = GDALGetDataTypeSizeBytes(type);
    int hasNoData = FALSE;
    const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
    // Outside the granule gdalwarp writes the nodata value where the layer has one, else 0.
    std::vector<unsigned char> fill(static_cast<std::size_t>(bytes), 0);
    if (hasNoData) {
        GDALCopyWords(&noData, GDT_Float64, 0, fill.data(), type, 0, 1);
    }

    // The rows the map reads. A layer in one block (HDF4_BLOCK_PIXELS) is read whole, straight
    // into the buffer rather than through GDAL's block cache: its decoder reads it whole anyway.
    const unsigned char* window = nullptr;
    std::vector<unsigned char>& buffer = buffers.window;
    const int width = GDALGetRasterBandXSize(band);
    const int height = GDALGetRasterBandYSize(band);
    int blockWidth = 0, blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    if (map.windowHeight > 0) {
        CPLErrorReset();
        CPLErr read = CE_None;
        if (blockWidth == width && blockHeight == height && map.windowWidth == width) {
            buffer.resize(static_cast<std::size_t>(width) * height * bytes);
            read = GDALReadBlock(band, 0, 0, buffer.data());
            window = buffer.data() + static_cast<std::size_t>(map.windowY) * width * bytes;
        } else {
            buffer.resize(static_cast<std::size_t>(map.windowWidth) * map.windowHeight * bytes);
            read = GDALRasterIO(band, GF_Read, map.windowX, map.windowY, map.windowWidth,
                                map.windowHeight, buffer.data(), map.windowWidth, map.windowHeight,
                                type, 0, 0);
            window = buffer.data();
        }
        if (read != CE_None) {
            throw WarpError("cannot read the layer \"" + layerName + "\"" + GdalMessage());
        }
    }

    // A COG is copied from a plain GTiff; the creation options are the COG driver's.
    const bool cog = request.format == "COG";
    CPLStringList options;
    for (const std::string& option : request.creationOptions) {
        if (!cog) {
            options.AddString(option.c_str());
        }
    }
    // gdalwarp keeps a signed byte layer signed (GDAL 3.6 reads int8 as Byte so marked).
    const char* pixelType = GDALGetMetadataItem(band, "PIXELTYPE", "IMAGE_STRUCTURE");
    if (pixelType != nullptr && options.FetchNameValue("PIXELTYPE") == nullptr) {
        options.SetNameValue("PIXELTYPE", pixelType);
    }

    const std::string temporary = TemporaryName(output);
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (driver == nullptr) {
        throw WarpError("GDAL has no GTiff driver");
    }
    CPLErrorReset();
    GDALDatasetH written = GDALCreate(driver, temporary.c_str(), map.grid.width, map.grid.height, 1,
                                      type, options.List());
    if (written == nullptr) {
        VSIUnlink(temporary.c_str());
        throw WarpError("cannot write \"" + output + "\"" + GdalMessage());
    }
    std::array<double, 6> transform = map.grid.geoTransform;
    GDALSetGeoTransform(written, transform.data());
    GDALSetProjection(written, map.grid.wkt.c_str());
    GDALSetMetadata(written, GDALGetMetadata(layer, nullptr), nullptr);
    GDALRasterBandH out = GDALGetRasterBand(written, 1);
    GDALSetMetadata(out, GDALGetMetadata(band, nullptr), nullptr);
    DescribeBand(layer, band, out, product, layerName);
    for (const auto& [name, value] : granule) {
        GDALSetMetadataItem(written, name.c_str(), value.c_str(), nullptr);
    }
    if (hasNoData) {
        GDALSetRasterNoDataValue(out, noData);
    }
    // Gathered and written a strip of rows at a time, a million pixels or so each.
    const int outputWidth = map.grid.width;
    const int stripRows = std::max(1, (1 << 20) / std::max(1, outputWidth));
    std::vector<unsigned char>& pixels = buffers.pixels;
    pixels.resize(static_cast<std::size_t>(stripRows) * outputWidth * bytes);
    CPLErr error = CE_None;
    for (int row = 0; row < map.grid.height && error == CE_None; row += stripRows) {
        const int rows = std::min(stripRows, map.grid.height - row);
        const std::size_t count = static_cast<std::size_t>(rows) * outputWidth;
        if (window != nullptr && map.resampling != Resampling::Nearest) {
            ResamplePixels(map, static_cast<std::size_t>(row) * outputWidth, count, type,
                           pixelType != nullptr && std::strcmp(pixelType, "SIGNEDBYTE") == 0,
                           window, pixels.data(), fill, hasNoData != FALSE, noData);
        } else if (window != nullptr) {
            GatherPixels(map, static_cast<std::size_t>(row) * outputWidth, count, bytes, window,
                         pixels.data(), fill);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                std::memcpy(pixels.data() + i * bytes, fill.data(), fill.size());
            }
        }
        error = GDALRasterIO(out, GF_Write, 0, row, outputWidth, rows, pixels.data(), outputWidth,
                             rows, type, 0, 0);
    }
    CPLErrorReset();
    GDALClose(written);
    if (error == CE_None && CPLGetLastErrorType() >= CE_Failure) {
        error = CE_Failure;
    }
    if (error != CE_None) {
        const std::string message = GdalMessage();
        VSIUnlink(temporary.c_str());
        throw WarpError("cannot write \"" + output + "\"" + message);
    }
    if (cog) {
        CopyAsCog(temporary, request.creationOptions);
    }
    std::error_code renamed;
    std::filesystem::rename(std::filesystem::u8path(temporary), std::filesystem::u8path(output),
                            renamed);
    if (renamed) {
        VSIUnlink(temporary.c_str());
        throw WarpError("cannot write \"" + output + "\": " + renamed.message());
    }
}

// The product a granule's file name begins with, such as MOD13Q1, in capitals.
std::string ProductOfName(const std::string& granule) {
    const std::size_t slash = granule.find_last_of("/\\");
    std::string name = granule.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace

std::vector<std::pair<std::string, std::string>> GranuleItems(const std::string& granule) {
    // The file's own name: after the last separator, in any letter case.
    const std::size_t slash = granule.find_last_of("/\\");
    std::string name = slash == std::string::npos ? granule : granule.substr(slash + 1);
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const auto digits = [&name](std::size_t at, std::size_t count) {
        if (at + count > name.size()) {
            return false;
        }
        for (std::size_t i = at; i < at + count; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
                return false;
            }
        }
        return true;
    };
    const auto ends = [&name](std::size_t at) { return at == name.size() || name[at] == '.'; };
    std::vector<std::pair<std::string, std::string>> items;
    for (std::size_t dot = name.find('.'); dot != std::string::npos;
         dot = name.find('.', dot + 1)) {
        const std::size_t at = dot + 1;
        if (items.empty() && name.compare(at, 1, "a") == 0 && digits(at + 1, 7) && ends(at + 8)) {
            const int year = std::stoi(name.substr(at + 1, 4));
            const int day = std::stoi(name.substr(at + 5, 3));
            const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
            static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            int month = 0, left = day;
            while (month < 12 && left > lengths[month] + (month == 1 && leap ? 1 : 0)) {
                left -= lengths[month] + (month == 1 && leap ? 1 : 0);
                ++month;
            }
            if (day >= 1 && month < 12) {
                char text[16];
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month + 1, left);
                items.emplace_back("ACQUISITION_DATE", text);
            }
        } else if (name.compare(at, 1, "h") == 0 && digits(at + 1, 2) &&
                   name.compare(at + 3, 1, "v") == 0 && digits(at + 4, 2) && ends(at + 6)) {
            items.emplace_back("TILE", name.substr(at, 6));
            break;
        }
    }
    return items;
}

namespace {

// What the layers of every granule share: the pixel map of each grid, and the buffers.
struct SharedWork {
    std::map<GridKey, PixelMap> maps;
    Buffers buffers;
};

void WarpOne(const WarpRequest& request, const GranuleLayers& granuleLayers, SharedWork& work,
             std::ostream& progress) {
    const std::string& granuleName = granuleLayers.granule;
    Dataset granule = OpenRaster(granuleName);
    if (granule.handle == nullptr) {
        throw WarpError("cannot read the granule \"" + granuleName + "\"" + GdalMessage());
    }
    std::vector<std::string> subdatasets = SubdatasetsOf(granule.handle);
    if (subdatasets.empty()) {
        throw WarpError("the granule \"" + granuleName + "\" has no layers to warp (" +
                        GDALGetDriverShortName(GDALGetDatasetDriver(granule.handle)) +
                        " file without subdatasets)");
    }
    std::vector<std::string> known = subdatasets;
    for (const std::string& name : subdatasets) {
        const GridField names = GridFieldOf(name);
        known.push_back(names.grid + ":" + names.field);
        known.push_back(names.field);
    }

    // Every layer resolved and opened before anything is written.
    struct Selected {
        std::string name;
        std::string subdataset;
        std::string output;
        Dataset dataset;
        int slice = 0; // 0: the layer's one band
    };
    std::vector<Selected> selected;
    for (const LayerOutput& argument : granuleLayers.layers) {
        LayerOutput split = argument;
        if (split.output.empty()) {
            split = SplitLayerArgument(argument.layer, known);
        }
        // FIELD_N (N from 1) names slice N of a three-dimensional field, as quarvel-batch
        // lists its layers; a field of that very name comes first.
        std::string subdataset;
        int slice = 0;
        try {
            subdataset = ResolveLayer(split.layer, subdatasets, granuleName);
        } catch (const WarpError&) {
            const std::size_t underscore = split.layer.rfind('_');
            const std::string number =
                underscore == std::string::npos ? "" : split.layer.substr(underscore + 1);
            if (number.empty() || number.size() > 6 ||
                number.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(number) < 1) {
                throw;
            }
            subdataset = ResolveLayer(split.layer.substr(0, underscore), subdatasets, granuleName);
            slice = std::stoi(number);
        }
        Dataset dataset = OpenRaster(subdataset);
        if (dataset.handle == nullptr) {
            throw WarpError("cannot read the layer \"" + split.layer + "\" of \"" + granuleName +
                            "\"" + GdalMessage());
        }
        if (slice > 0 && (GDALGetRasterCount(dataset.handle) < 2 ||
                          slice > GDALGetRasterCount(dataset.handle))) {
            throw WarpError("the granule \"" + granuleName + "\" has no layer \"" + split.layer +
                            "\": its field has " +
                            std::to_string(GDALGetRasterCount(dataset.handle)) + " slice(s)");
        }
        selected.push_back({split.layer, subdataset, split.output, std::move(dataset), slice});
    }

    GridOptions options{request.targetSrs,       request.xResolutionText,
                        request.yResolutionText, {},
                        request.errorThreshold,  request.resampling};
    if (request.extent) {
        options.extent.assign(request.extent->begin(), request.extent->end());
    }
    const std::vector<std::pair<std::string, std::string>> granuleItems = GranuleItems(granuleName);
    const std::string product = ProductOfName(granuleName);
    std::map<std::string, std::string> wktOfGrid;
    for (Selected& layer : selected) {
        const std::string grid = GridFieldOf(layer.subdataset).grid;
        auto wkt = wktOfGrid.find(grid);
        if (wkt == wktOfGrid.end()) {
            wkt = wktOfGrid.emplace(grid, GDALGetProjectionRef(layer.dataset.handle)).first;
        }
        const GridKey key = KeyOf(layer.dataset.handle, wkt->second);
        auto found = work.maps.find(key);
        if (found == work.maps.end()) {
            found = work.maps.emplace(key, MapPixels(layer.dataset.handle, options)).first;
        }
        WriteLayer(request, layer.dataset.handle, found->second, layer.name, layer.output,
                   work.buffers, granuleItems, layer.slice, product);
        layer.dataset = Dataset();
        if (!request.quiet) {
            progress << layer.output << "\n";
        }
    }
}

} // namespace

void WarpGranules(const WarpRequest& request, std::ostream& progress) {
    GDALAllRegister();
    // Each layer in one block: GDAL's HDF4 driver then decodes a layer once, not strip by
    // strip for every window it is asked for.
    if (CPLGetConfigOption("HDF4_BLOCK_PIXELS", nullptr) == nullptr) {
        CPLSetConfigOption("HDF4_BLOCK_PIXELS", "1000000000");
    }
    SharedWork work;
    for (const GranuleLayers& granule : request.granules) {
        WarpOne(request, granule, work, progress);
    }
}

} // namespace quarvel::warp
