/*
 * Masks layers by their quality layers, scales them to physical values and computes spectral
 * indices, rewriting the files or adding new ones. ApplyQuality first opens and checks all inputs
 * as Source records, then plans the Output records, and only then creates files. The pixels go
 * through in strips of rows: all sources are read for the strip before ValueAt and WouldMask
 * combine them. Outputs are written under temporary names and renamed at the end, after the inputs
 * are closed, so a failure before the renaming leaves the original files as they were.
 */
#include "quality/ApplyQuality.h"

#include "core/quality/QualityRules.h"
#include "granule/GdalCog.h"

#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quarvel::quality {

namespace {

// Marks a band this program made physical, so that it is never scaled twice.
constexpr const char* PhysicalMark = "QUARVEL_PHYSICAL";
// Bounds the memory: each source and each output holds one strip of doubles, 4800 * 256 * 8 bytes,
// about 9.8 MB, at a width of 4800.
constexpr int StripRows = 256;

struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

// The name an output is written under before it is renamed: no longer than the final one (whose
// length the plan checked), and matching no output's pattern ("*.tif").
std::string TemporaryName(const std::string& file) {
    const std::string tif = ".tif";
    if (file.size() > tif.size() && file.compare(file.size() - tif.size(), tif.size(), tif) == 0) {
        return file.substr(0, file.size() - tif.size()) + ".tmp";
    }
    return file + ".tmp";
}

// One layer as read: its file, its band, and what the step does with it.
struct Source {
    // Points into the request's layers, which must stay in place while the sources are in use.
    const LayerFile* layer = nullptr;
    Dataset dataset;
    // Belongs to `dataset` and is valid only while that is open.
    GDALRasterBandH band = nullptr;
    std::optional<double> nodata;
    std::vector<QaTest> tests; // with their layers' positions in `sources`
    std::vector<std::size_t> testSources;
    // Empty for quality layers and for layers the product gives no scale for; such values stay
    // raw.
    std::optional<PhysicalScale> scale;
    // The current strip, row by row; the same index means the same pixel in all sources.
    std::vector<double> strip;
};

struct Output {
    std::string file;
    Dataset dataset;
    // Set once the temporary file exists; the cleanup after a failure goes by it.
    GDALRasterBandH band = nullptr;
    GDALDataType type = GDT_Float32;
    // Written for masked and missing pixels: the layer's own fill value, or NaN for physical
    // values and indices.
    double nodata = 0;
    std::size_t source = 0;             // the layer rewritten, or
    std::optional<SpectralIndex> index; // the index written
    std::vector<std::size_t> bands;     // from these sources
    std::vector<double> strip;
    // The COG driver's options where the output replaces a cloud-optimised GeoTIFF: written as
    // a GTiff first, then copied through that driver, as quarvel-warp writes one.
    std::optional<std::vector<std::string>> cogOptions;
};

// Tests the pixel against each rule of the source in turn; the first that fails masks it. The
// strips of the quality layers must already hold the same rows as the source's. A source without
// tests is not masked.
bool WouldMask(const Source& source, std::size_t pixel, const std::vector<Source>& sources) {
    for (std::size_t t = 0; t < source.tests.size(); ++t) {
        const Source& qa = sources[source.testSources[t]];
        const double value = qa.strip[pixel];
        // A quality value that is itself nodata cannot vouch for the pixel, so it masks too. The
        // test for negatives must come before the cast, as converting a negative double to an
        // unsigned integer is undefined.
        if ((qa.nodata && value == *qa.nodata) || value < 0 ||
            !Keeps(source.tests[t].rule, static_cast<std::uint32_t>(value))) {
            return true;
        }
    }
    return false;
}

// The layer's value at `pixel` after the mask: raw or physical; nothing for nodata.
std::optional<double> ValueAt(const Source& source, std::size_t pixel,
                              const std::vector<Source>& sources, bool physical) {
    const double raw = source.strip[pixel];
    // Nodata is compared with the raw value, before scaling, because it is given in the file's own
    // numbers.
    if ((source.nodata && raw == *source.nodata) || WouldMask(source, pixel, sources)) {
        return std::nullopt;
    }
    if (physical && source.scale) {
        return PhysicalValue(*source.scale, raw);
    }
    return raw;
}

// The compression and predictor of an output the warp wrote, in the creation options of GTiff
// and of COG alike.
std::vector<std::string> CompressionOptions(GDALDatasetH dataset) {
    std::vector<std::string> options;
    // What GDAL reports the file has, and the creation option that gives it.
    const std::pair<const char*, const char*> items[] = {{"COMPRESSION", "COMPRESS"},
                                                         {"PREDICTOR", "PREDICTOR"}};
    for (const auto& [reported, option] : items) {
        // A file that reports COMPRESSION=DEFLATE yields COMPRESS=DEFLATE; an item GDAL does not
        // report adds no option.
        if (const char* value = GDALGetMetadataItem(dataset, reported, "IMAGE_STRUCTURE")) {
            options.push_back(std::string(option) + "=" + value);
        }
    }
    return options;
}

// The COG driver's options for the file that replaces `dataset`, when it is a COG.
std::optional<std::vector<std::string>> CogOptionsOf(GDALDatasetH dataset) {
    const char* layout = GDALGetMetadataItem(dataset, "LAYOUT", "IMAGE_STRUCTURE");
    if (layout == nullptr || std::string(layout) != "COG") {
        return std::nullopt;
    }
    std::vector<std::string> options = CompressionOptions(dataset);
    // GDAL reports no compression for an uncompressed file; the COG driver's own is LZW.
    if (GDALGetMetadataItem(dataset, "COMPRESSION", "IMAGE_STRUCTURE") == nullptr) {
        options.push_back("COMPRESS=NONE");
    }
    return options;
}

// The name a COG is copied under from its GTiff: as long as the final one, matching no
// output's pattern.
std::string CogCopyName(const std::string& file) {
    return file.substr(0, file.size() - 4) + ".cog";
}

// The compression and tiling of the output gdalwarp wrote, for the file that replaces it.
void AddCreationOptions(GDALDatasetH dataset, GDALRasterBandH band,
                        std::vector<std::string>& options) {
    options = CompressionOptions(dataset);
    int blockX = 0;
    int blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    // In a striped GTiff a block is as wide as the raster, so a narrower one means tiles: blocks
    // of 256 in a raster 4800 wide give TILED=YES with BLOCKXSIZE=256. Otherwise the layout is
    // left to the GTiff driver's default.
    if (blockX < GDALGetRasterXSize(dataset)) {
        options.push_back("TILED=YES");
        options.push_back("BLOCKXSIZE=" + std::to_string(blockX));
        options.push_back("BLOCKYSIZE=" + std::to_string(blockY));
    }
}

// Creates a one-band GTiff with the size, georeferencing, file metadata and storage options of
// `like`, but with the type given. Pixels, nodata value and band metadata are left to the caller.
Dataset CreateLike(const std::string& file, GDALDatasetH like, GDALRasterBandH likeBand,
                   GDALDataType type) {
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    std::vector<std::string> options;
    AddCreationOptions(like, likeBand, options);
    // GDAL wants a null-terminated array of char pointers; these point into the strings of
    // `options`, which must not change until GDALCreate returns.
    std::vector<char*> optionPointers;
    for (std::string& option : options) {
        optionPointers.push_back(option.data());
    }
    optionPointers.push_back(nullptr);
    Dataset dataset(GDALCreate(driver, file.c_str(), GDALGetRasterXSize(like),
                               GDALGetRasterYSize(like), 1, type, optionPointers.data()));
    if (!dataset) {
        throw QualityError("cannot create \"" + file + "\": " + CPLGetLastErrorMsg());
    }
    double transform[6];
    if (GDALGetGeoTransform(like, transform) == CE_None) {
        GDALSetGeoTransform(dataset.get(), transform);
    }
    GDALSetProjection(dataset.get(), GDALGetProjectionRef(like));
    GDALSetMetadata(dataset.get(), GDALGetMetadata(like, nullptr), nullptr);
    return dataset;
}

// The band's metadata without the items a physical band no longer has.
void CopyBandMetadata(GDALRasterBandH from, GDALRasterBandH to, bool physical) {
    char** items = GDALGetMetadata(from, nullptr);
    for (int i = 0; items != nullptr && items[i] != nullptr; ++i) {
        char* key = nullptr;
        // CPLParseNameValue allocates the key, so it is copied and freed at once, while the value
        // points into `items`, which GDAL owns.
        const char* value = CPLParseNameValue(items[i], &key);
        if (key == nullptr) {
            continue;
        }
        const std::string name = key;
        CPLFree(key);
        // These items describe the raw numbers; kept on a physical band, scale_factor could be
        // applied a second time and valid_range would no longer fit.
        if (physical && (name == "scale_factor" || name == "add_offset" || name == "_FillValue" ||
                         name == "valid_range" || name == "scale_factor_err" ||
                         name == "add_offset_err" || name == "calibrated_nt" || name == "units")) {
            continue;
        }
        GDALSetMetadataItem(to, name.c_str(), value, nullptr);
    }
    // Raw values still need their scale, offset and unit, which GDAL keeps apart from the metadata
    // items.
    if (!physical) {
        int has = 0;
        const double scale = GDALGetRasterScale(from, &has);
        if (has) {
            GDALSetRasterScale(to, scale);
        }
        const double offset = GDALGetRasterOffset(from, &has);
        if (has) {
            GDALSetRasterOffset(to, offset);
        }
        GDALSetRasterUnitType(to, GDALGetRasterUnitType(from));
    }
}

// The file's scale_factor, where it has one: the band's metadata as GDAL's HDF4 driver gives
// it, else GDAL's own scale.
std::optional<double> FileScaleFactor(GDALRasterBandH band) {
    if (const char* item = GDALGetMetadataItem(band, "scale_factor", nullptr)) {
        return CPLAtof(item);
    }
    int has = 0;
    const double scale = GDALGetRasterScale(band, &has);
    // A scale of 1 changes nothing and counts as not stated.
    if (has && scale != 1) {
        return scale;
    }
    return std::nullopt;
}

bool Near(double a, double b) {
    // Relative to the larger one: against 0.0002 a difference of up to 2e-13 passes, which covers
    // rounding in the last digits of a double but not another factor.
    return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

void Rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        // A file that cannot take its new name is removed, so that it does not stay behind.
        std::remove(from.c_str());
        throw QualityError("cannot rename \"" + from + "\" to \"" + to + "\"");
    }
}

// Replaces the GTiff at `temporary` by its copy through GDAL's COG driver.
void CopyAsCog(const std::string& temporary, const std::string& file,
               const std::vector<std::string>& creation) {
    const std::string copy = CogCopyName(file);
    const std::string problem = CopyThroughCog(temporary, copy, creation);
    if (!problem.empty()) {
        throw QualityError("cannot write the COG of \"" + file + "\"" + problem);
    }
    // The COG takes the temporary name, so the final renaming in ApplyQuality treats it like a
    // plain GTiff. The copy has its own name because the driver reads `temporary` while writing
    // it.
    Rename(copy, temporary);
}

} // namespace

void ApplyQuality(const QualityRequest& request, std::ostream& warnings) {
    GDALAllRegister();
    std::vector<std::string> names;
    for (const LayerFile& layer : request.layers) {
        // Positions in `names` equal positions in `sources`; the lookups below rely on it.
        names.push_back(layer.layer);
    }
    std::vector<Source> sources(request.layers.size());
    int width = 0;
    int height = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Source& source = sources[i];
        source.layer = &request.layers[i];
        const std::string& file = source.layer->file;
        source.dataset.reset(GDALOpen(file.c_str(), GA_ReadOnly));
        if (!source.dataset) {
            throw QualityError("cannot read \"" + file + "\": " + CPLGetLastErrorMsg());
        }
        source.band = GDALGetRasterBand(source.dataset.get(), 1);
        const int w = GDALGetRasterXSize(source.dataset.get());
        const int h = GDALGetRasterYSize(source.dataset.get());
        if (i == 0) {
            width = w;
            height = h;
        } else if (w != width || h != height) {
            // Pixels are combined by row and column across sources, so all must have the size of
            // the first.
            throw QualityError("\"" + file + "\" is " + std::to_string(w) + " by " +
                               std::to_string(h) + " pixels, not on the grid of \"" +
                               request.layers[0].file + "\" (" + std::to_string(width) + " by " +
                               std::to_string(height) + ")");
        }
        int has = 0;
        const double nodata = GDALGetRasterNoDataValue(source.band, &has);
        if (has) {
            source.nodata = nodata;
        }
        // A quality layer gets neither tests nor a scale, so it is read for the others' masks but
        // never rewritten.
        if (IsQaLayer(request.product, source.layer->layer)) {
            continue;
        }
        if (!request.quality.empty()) {
            try {
                source.tests =
                    QaTestsOf(request.product, names, source.layer->layer, request.quality);
            } catch (const QualityRuleError& error) {
                // UsageError sets a bad quality rule apart from a file that cannot be processed,
                // which is a QualityError.
                throw UsageError(error.what());
            }
            for (const QaTest& test : source.tests) {
                const auto at = std::find(names.begin(), names.end(), test.qaLayer);
                source.testSources.push_back(static_cast<std::size_t>(at - names.begin()));
            }
        }
        source.scale = PhysicalScaleOf(request.product, source.layer->layer);
        // Indices are computed from physical values even without request.physical, so they need
        // the same checks.
        if (source.scale && (request.physical || !request.indices.empty())) {
            if (GDALGetMetadataItem(source.band, PhysicalMark, nullptr) != nullptr) {
                throw QualityError("\"" + file + "\" holds physical values already");
            }
            const std::optional<double> fileScale = FileScaleFactor(source.band);
            if (fileScale && !Near(*fileScale, source.scale->fileScaleFactor)) {
                warnings << "quarvel-quality: warning: \"" << file << "\" (" << source.layer->layer
                         << ") says scale_factor " << *fileScale << " where " << request.product
                         << "'s files carry " << source.scale->fileScaleFactor
                         << "; the values are scaled as the product's table says\n";
            }
        }
    }

    std::vector<Output> outputs;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& source = sources[i];
        const bool physical = request.physical && source.scale.has_value();
        // A layer is skipped when it may not be rewritten or when nothing would change in it.
        if (!source.layer->rewrite || (source.tests.empty() && !physical)) {
            continue;
        }
        Output output;
        output.file = source.layer->file;
        output.source = i;
        // Physical values have fractions and NaN, which integer types cannot hold; masking alone
        // keeps the file's own type.
        output.type = physical ? GDT_Float32 : GDALGetRasterDataType(source.band);
        if (physical) {
            output.nodata = std::numeric_limits<double>::quiet_NaN();
        } else if (source.nodata) {
            output.nodata = *source.nodata;
        } else {
            throw QualityError("\"" + output.file + "\" (" + source.layer->layer +
                               ") has no fill value for its masked pixels; add --physical to "
                               "mask it with NaN");
        }
        outputs.push_back(std::move(output));
    }
    for (const IndexOutput& index : request.indices) {
        Output output;
        output.file = index.file;
        output.index = SpectralIndexNamed(index.index);
        output.nodata = std::numeric_limits<double>::quiet_NaN();
        for (const std::string& band : IndexBandsOf(request.product, *output.index)) {
            const auto at = std::find(names.begin(), names.end(), band);
            // Without a scale the band could not be made physical, so it is refused just like a
            // missing layer.
            if (at == names.end() || !sources[at - names.begin()].scale) {
                throw QualityError("--index " + index.index + " needs the layer \"" + band +
                                   "\" of " + request.product);
            }
            output.bands.push_back(static_cast<std::size_t>(at - names.begin()));
        }
        // The index file takes its size, georeferencing and compression from the first band's
        // file.
        output.source = output.bands.front();
        outputs.push_back(std::move(output));
    }
    // Nothing to write: this is reached before any file is created.
    if (outputs.empty()) {
        return;
    }

    // Every output under its temporary name, removed again when any of them fails.
    try {
        for (Output& output : outputs) {
            const Source& like = sources[output.source];
            output.cogOptions = CogOptionsOf(like.dataset.get());
            output.dataset =
                CreateLike(TemporaryName(output.file), like.dataset.get(), like.band, output.type);
            output.band = GDALGetRasterBand(output.dataset.get(), 1);
            GDALSetRasterNoDataValue(output.band, output.nodata);
            const bool physical = output.index || (request.physical && like.scale);
            if (output.index) {
                GDALSetDescription(output.band, LayerNameOf(*output.index).c_str());
            } else {
                CopyBandMetadata(like.band, output.band, physical);
                GDALSetDescription(output.band, GDALGetDescription(like.band));
            }
            if (physical) {
                GDALSetMetadataItem(output.band, PhysicalMark, "YES", nullptr);
                if (!output.index) {
                    const std::string& units = like.scale->units;
                    GDALSetRasterUnitType(output.band, units.empty()
                                                           ? GDALGetRasterUnitType(like.band)
                                                           : units.c_str());
                }
            }
        }
        for (int row = 0; row < height; row += StripRows) {
            // A height of 600 gives strips of 256, 256 and 88 rows.
            const int rows = std::min(StripRows, height - row);
            const std::size_t pixels =
                static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
            // All sources are loaded before any output is computed, because a mask or an index
            // needs several of them. GDAL converts each band's type to double.
            for (Source& source : sources) {
                source.strip.resize(pixels);
                if (GDALRasterIO(source.band, GF_Read, 0, row, width, rows, source.strip.data(),
                                 width, rows, GDT_Float64, 0, 0) != CE_None) {
                    throw QualityError("cannot read \"" + source.layer->file +
                                       "\": " + CPLGetLastErrorMsg());
                }
            }
            for (Output& output : outputs) {
                output.strip.resize(pixels);
                std::vector<double> bands(output.bands.size());
                for (std::size_t p = 0; p < pixels; ++p) {
                    std::optional<double> value;
                    if (output.index) {
                        bool all = true;
                        // Stops at the first band without a value; the entries after it then keep
                        // older numbers, but IndexValue is called only when all have been set.
                        for (std::size_t b = 0; b < bands.size() && all; ++b) {
                            const std::optional<double> band =
                                ValueAt(sources[output.bands[b]], p, sources, true);
                            all = band.has_value();
                            bands[b] = band.value_or(0);
                        }
                        if (all) {
                            value = IndexValue(*output.index, bands);
                        }
                    } else {
                        value = ValueAt(sources[output.source], p, sources, request.physical);
                    }
                    output.strip[p] = value.value_or(output.nodata);
                }
                if (GDALRasterIO(output.band, GF_Write, 0, row, width, rows, output.strip.data(),
                                 width, rows, GDT_Float64, 0, 0) != CE_None) {
                    throw QualityError("cannot write \"" + TemporaryName(output.file) +
                                       "\": " + CPLGetLastErrorMsg());
                }
            }
        }
        for (Output& output : outputs) {
            // Closing writes out what GDAL still holds in its cache, so a full disk may show only
            // here. Earlier errors are cleared first, and release() keeps the smart pointer from
            // closing the dataset a second time.
            CPLErrorReset();
            GDALClose(output.dataset.release());
            if (CPLGetLastErrorType() == CE_Failure || CPLGetLastErrorType() == CE_Fatal) {
                std::remove(TemporaryName(output.file).c_str());
                throw QualityError("cannot write \"" + TemporaryName(output.file) +
                                   "\": " + CPLGetLastErrorMsg());
            }
            if (output.cogOptions) {
                CopyAsCog(TemporaryName(output.file), output.file, *output.cogOptions);
            }
        }
    } catch (...) {
        for (Output& output : outputs) {
            // A failure can come before all outputs were created, and those without a band are
            // left alone. The dataset is closed first, so that GDAL does not write to a file
            // already removed.
            const bool made = output.band != nullptr;
            output.dataset.reset();
            if (made) {
                std::remove(TemporaryName(output.file).c_str());
            }
        }
        throw;
    }
    sources.clear(); // closes the inputs before they are replaced
    // Only now, with every output complete, are the original files replaced.
    for (const Output& output : outputs) {
        Rename(TemporaryName(output.file), output.file);
    }
}

} // namespace quarvel::quality
