#include "warp/GranuleWarp.h"

#include "warp/PixelMap.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>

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
    GDALDriverH driver = GDALGetDriverByName("COG");
    if (driver == nullptr) {
        VSIUnlink(temporary.c_str());
        throw WarpError("GDAL has no COG driver");
    }
    CPLStringList options;
    for (const std::string& option : creation) {
        options.AddString(option.c_str());
    }
    const std::string copy = temporary + ".cog";
    CPLErrorReset();
    GDALDatasetH plain = GDALOpen(temporary.c_str(), GA_ReadOnly);
    GDALDatasetH written = plain != nullptr ? GDALCreateCopy(driver, copy.c_str(), plain, FALSE,
                                                             options.List(), nullptr, nullptr)
                                            : nullptr;
    const std::string message = GdalMessage();
    if (written != nullptr) {
        GDALClose(written);
    }
    if (plain != nullptr) {
        GDALClose(plain);
    }
    VSIUnlink(temporary.c_str());
    if (written == nullptr) {
        VSIUnlink(copy.c_str());
        throw WarpError("cannot write the COG of \"" + temporary + "\"" + message);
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

// Writes one layer's GeoTIFF, as gdalwarp writes it, under a temporary name, then renames it.
void WriteLayer(const WarpRequest& request, GDALDatasetH layer, const PixelMap& map,
                const std::string& layerName, const std::string& output, Buffers& buffers) {
    GDALRasterBandH band = GDALGetRasterBand(layer, 1);
    if (band == nullptr || GDALGetRasterCount(layer) != 1) {
        throw WarpError("the layer \"" + layerName + "\" is not a single band (" +
                        std::to_string(GDALGetRasterCount(layer)) + " bands)");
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
    GDALSetDescription(out, GDALGetDescription(band));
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
        if (window != nullptr) {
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
    };
    std::vector<Selected> selected;
    for (const LayerOutput& argument : granuleLayers.layers) {
        LayerOutput split = argument;
        if (split.output.empty()) {
            split = SplitLayerArgument(argument.layer, known);
        }
        const std::string subdataset = ResolveLayer(split.layer, subdatasets, granuleName);
        Dataset dataset = OpenRaster(subdataset);
        if (dataset.handle == nullptr) {
            throw WarpError("cannot read the layer \"" + split.layer + "\" of \"" + granuleName +
                            "\"" + GdalMessage());
        }
        selected.push_back({split.layer, subdataset, split.output, std::move(dataset)});
    }

    GridOptions options{request.targetSrs,
                        request.xResolutionText,
                        request.yResolutionText,
                        {},
                        request.errorThreshold};
    if (request.extent) {
        options.extent.assign(request.extent->begin(), request.extent->end());
    }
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
                   work.buffers);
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
