/*
 * Turns the command line into a WarpRequest, or throws UsageError with a message naming the
 * argument at fault. ParseArguments walks the words once, filling the request from options and
 * collecting the rest, then checks the required options and groups the collected words into
 * granules and their layers. Numbers are checked here, but the texts of -tr, -te and -et are kept
 * as typed beside or instead of the parsed values. Splitting LAYER=OUTPUT is a second stage:
 * SplitLayerArgument needs the granule's layer names, so until it is called each argument sits
 * whole in `layer` with `output` empty.
 */
#include "warp/WarpRequest.h"

#include <charconv>
#include <cmath>

namespace quarvel::warp {

namespace {

// Parses the whole text or refuses it. from_chars stops quietly at the first character it cannot
// use, so for "30m" it reports success with `at` on the "m", and only the comparison with `last`
// rejects it. It also accepts "inf" and "nan", which isfinite turns away, and it takes no leading
// "+". The result is never 0, which ParseArguments relies on to tell whether -tr was given.
double PositiveNumber(const std::string& text, const std::string& option) {
    double value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [at, error] = std::from_chars(first, last, value);
    if (text.empty() || error != std::errc() || at != last || !std::isfinite(value) || value <= 0) {
        throw UsageError(option + " needs numbers above 0, not \"" + text + "\"");
    }
    return value;
}

// Like PositiveNumber, but zero and negative values pass, as an extent needs. A leading "+" is
// stepped over because from_chars does not take one. For an empty text or a lone "+" nothing is
// left to parse, which `first == last` catches.
void CheckNumber(const std::string& text, const std::string& option) {
    double value = 0;
    const char* first = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [at, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || at != last || !std::isfinite(value)) {
        throw UsageError(option + " needs numbers, not \"" + text + "\"");
    }
}

} // namespace

std::string UsageText() {
    // A raw string: quotes and line breaks are printed as they stand, and a closing parenthesis
    // followed directly by a double quote would end it. The defaults it names (near, 0.001, GTiff)
    // are set in WarpRequest, so a change to one needs the other.
    return R"(usage: quarvel-warp -t_srs SRS -tr XRES YRES [-te XMIN YMIN XMAX YMAX]
                    [-r near|bilinear|cubic] [-et ERROR] [-of GTiff|COG] [-co NAME=VALUE]...
                    [-q]
                    GRANULE LAYER=OUTPUT.tif [LAYER=OUTPUT.tif]...
                    [+ GRANULE LAYER=OUTPUT.tif [LAYER=OUTPUT.tif]...]...

Warps the selected layers of one MODIS granule to GeoTIFFs in one pass: each output is the
GeoTIFF that
    gdalwarp -overwrite -of GTiff -r METHOD -et ERROR -t_srs SRS -tr XRES YRES [-te ...]
             [-co ...] SUBDATASET OUTPUT.tif
writes for that layer (same size, geotransform, CRS, data type, nodata and pixels), but the
granule is opened once and the input pixels of every output pixel are found once for all
the layers of a grid, then each layer is read once and gathered. More granules may follow,
each after a "+": the map of a grid is kept for the granules after it that have the same
grid (the same tile), so a season of one tile costs one map. The GDAL engine of
quarvel-batch runs it, one granule a job.

  -t_srs SRS       the output's CRS, in any form GDAL takes (EPSG:4326, a PROJ string, WKT)
  -tr XRES YRES    the output's pixel size, in the units of SRS
  -te XMIN YMIN XMAX YMAX
                   the output's extent, in the units of SRS; without it, the extent gdalwarp
                   suggests for the layer's grid
  -r METHOD        near (nearest neighbour, the default), bilinear (2 x 2 input pixels) or
                   cubic (4 x 4, Keys' a = -0.5; bilinear where they reach past the input),
                   as gdalwarp weighs them; for an output coarser than the input the kernel
                   keeps its size (gdalwarp widens it; MRT does not)
  -et ERROR        the largest error, in input pixels, of the interpolated transformation
                   (default 0.001, as the GDAL engine passes; 0 transforms every pixel)
  -of GTiff|COG    the output format (default GTiff); COG is warped to a GTiff, then
                   copied by GDAL's COG driver, as gdalwarp -of COG does
  -co NAME=VALUE   a creation option of the format's driver (also --co); may repeat
  -overwrite       taken, as gdalwarp's: an output there is always replaced
  -q               no progress lines (else each output's name once written)
  -h, --help       this text
  GRANULE          the granule (an HDF-EOS file)
  LAYER=OUTPUT     a layer of the granule: its field name (sur_refl_b01), GRID:FIELD when
                   two grids have the field, or its full subdataset name
                   (HDF4_EOS:EOS_GRID:"file":grid:field); FIELD_N (N from 1) for slice N of
                   a three-dimensional field; split from OUTPUT after the longest
                   of the granule's layer names it starts with (so either may hold "=");
                   OUTPUT is written under a temporary name and renamed when complete,
                   replacing a file there

Each output carries the layer's attributes as gdalwarp copies them, and also its value as
the band's scale and offset in GDAL's convention (value = stored * scale + offset): from the
product's table where it knows the layer (MOD13's NDVI, whose files say scale_factor 10000,
gets scale 0.0001), else from scale_factor and add_offset (MODIS's value is scale_factor
times the stored value less add_offset, so the offset is -scale_factor * add_offset), its
units as the band's unit type and its long_name as the band's description, and the
granule's acquisition date (ACQUISITION_DATE=YYYY-MM-DD, from "AYYYYDDD" in its name) and
tile (TILE=hNNvNN) as dataset metadata.

HDF4_BLOCK_PIXELS is set (unless it is in the environment) so that each layer is read whole
in one block. The granules are done in turn, each layer resolved before its granule's first
output is written. Exits 0 when every output is written; 1 when a granule, a layer or an
output fails, which stops the run (the outputs written before stay, complete); 2 on a bad
command line.
)";
}

// Tries the granule's own names first, because a name may itself contain "=", and falls back to
// the first "=" when none fits, so a name not in the list still comes through for the caller to
// resolve.
LayerOutput SplitLayerArgument(const std::string& argument,
                               const std::vector<std::string>& knownLayers) {
    // The longest layer name it starts with: of fields "a" and "a=b", "a=b=out.tif" is the
    // second's.
    std::size_t at = std::string::npos;
    for (const std::string& layer : knownLayers) {
        // The size test comes first so that argument[layer.size()] is a real character. Requiring
        // "=" there keeps "b1" from matching "b10=x.tif". With the names "a" and "a=b" and the
        // argument "a=b=out.tif", `at` becomes 1 and then 3, whatever order the names come in,
        // giving "a=b" and "out.tif".
        if (argument.size() > layer.size() && argument.compare(0, layer.size(), layer) == 0 &&
            argument[layer.size()] == '=' && (at == std::string::npos || layer.size() > at)) {
            at = layer.size();
        }
    }
    if (at == std::string::npos) {
        at = argument.find('=');
    }
    // An "=" at position 0 means an empty layer, and one at the very end an empty output: "x=" has
    // size 2 and `at` 1.
    if (at == std::string::npos || at == 0 || at + 1 == argument.size()) {
        throw UsageError("\"" + argument + "\" is not LAYER=OUTPUT.tif");
    }
    return {argument.substr(0, at), argument.substr(at + 1)};
}

WarpRequest ParseArguments(const std::vector<std::string>& arguments, bool& help) {
    help = false;
    // Looked for before anything is parsed, so help is given even when the rest of the line is
    // wrong, or when -h stands where an option's value belongs. The request returned is then a
    // default one, so the caller must look at `help` first.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            help = true;
            return {};
        }
    }
    WarpRequest request;
    std::vector<std::string> positional;
    // Takes the `count` words after option `i` and moves `i` onto the last of them, so the loop's
    // own ++i lands on the next option. The words are taken whatever they look like, which lets
    // "-te -10 35 0 45" carry a negative number.
    const auto values = [&](std::size_t& i, std::size_t count) {
        // The last value sits at i + count, which must be a valid index: with 3 words and the
        // option at 1, one value fits (2 < 3) and two do not.
        if (i + count >= arguments.size()) {
            throw UsageError(arguments[i] + " needs " + std::to_string(count) + " value" +
                             (count == 1 ? "" : "s"));
        }
        std::vector<std::string> taken(arguments.begin() + static_cast<long>(i) + 1,
                                       arguments.begin() + static_cast<long>(i + count) + 1);
        i += count;
        return taken;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A reference to the option's own word, not to position `i`, so messages built after
        // values() has advanced `i` still name the option. Options that hold one value keep the
        // last one given, while each -co adds to the list.
        const std::string& option = arguments[i];
        if (option == "-t_srs") {
            request.targetSrs = values(i, 1)[0];
        } else if (option == "-tr") {
            const auto taken = values(i, 2);
            // Both numbers are checked before either text is stored, so the texts in the request
            // are known to parse as positive and finite.
            request.xResolution = PositiveNumber(taken[0], "-tr");
            request.yResolution = PositiveNumber(taken[1], "-tr");
            request.xResolutionText = taken[0];
            request.yResolutionText = taken[1];
        } else if (option == "-te") {
            const auto taken = values(i, 4);
            for (const std::string& number : taken) {
                CheckNumber(number, "-te");
            }
            request.extent = std::array<std::string, 4>{taken[0], taken[1], taken[2], taken[3]};
        } else if (option == "-r") {
            const std::string method = values(i, 1)[0];
            if (method == "near") {
                request.resampling = Resampling::Nearest;
            } else if (method == "bilinear") {
                request.resampling = Resampling::Bilinear;
            } else if (method == "cubic") {
                request.resampling = Resampling::Cubic;
            } else {
                throw UsageError("-r " + method +
                                 ": quarvel-warp resamples by near, bilinear or cubic");
            }
        } else if (option == "-et") {
            request.errorThreshold = values(i, 1)[0];
            double value = 0;
            const std::string& text = request.errorThreshold;
            const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // `!(value >= 0)` is written this way round so that NaN, for which every comparison is
            // false, is refused too. Infinity passes that test and is stopped by isfinite.
            if (text.empty() || error != std::errc() || at != text.data() + text.size() ||
                !(value >= 0) || !std::isfinite(value)) {
                throw UsageError("-et needs a number of input pixels, 0 or above, not \"" + text +
                                 "\"");
            }
        } else if (option == "-co" || option == "--co") {
            const std::string value = values(i, 1)[0];
            if (value.find('=') == std::string::npos) {
                throw UsageError(option + " needs NAME=VALUE, not \"" + value + "\"");
            }
            request.creationOptions.push_back(value);
        } else if (option == "-overwrite") {
            // As gdalwarp takes it: an output there is replaced, as always here.
        } else if (option == "-of") {
            request.format = values(i, 1)[0];
            if (request.format != "GTiff" && request.format != "COG") {
                throw UsageError("-of " + request.format + ": quarvel-warp writes GTiff or COG");
            }
        } else if (option == "-q" || option == "--quiet") {
            request.quiet = true;
        } else if (option.size() > 1 && option.front() == '-' && positional.empty()) {
            // An unknown word with a dash is an error only before the first granule; known options
            // are recognised anywhere on the line. A lone "-" is too short to count as an option.
            throw UsageError("unknown option " + option);
        } else {
            // Granules, layer arguments and the "+" separators all land here in order, and are
            // told apart only after the loop. Once one is stored, an unknown word starting with a
            // dash is stored as well.
            positional.push_back(option);
        }
    }
    if (request.targetSrs.empty()) {
        throw UsageError("-t_srs is needed");
    }
    // 0 is the field's default and PositiveNumber never returns it, so it means that -tr was not
    // given. Both resolutions are set together, so testing one is enough.
    if (request.xResolution == 0) {
        throw UsageError("-tr is needed");
    }
    // Layers are split once the granule's subdataset names are known (see SplitLayerArgument);
    // here each argument is kept whole in `layer`.
    bool granuleNext = true;
    // The first word, and the first after each "+", is a granule and the others are its layers: "A
    // b1=x.tif + B b1=y.tif" gives A and B with one layer each. A "+" at the start or straight
    // after another finds `granuleNext` still true and is refused.
    for (const std::string& argument : positional) {
        if (argument == "+") {
            if (granuleNext) {
                throw UsageError("\"+\" needs a granule and its layers before it");
            }
            granuleNext = true;
        } else if (granuleNext) {
            request.granules.push_back({argument, {}});
            granuleNext = false;
        } else {
            // back() is valid here: `granuleNext` turns false only when a granule has just been
            // pushed.
            request.granules.back().layers.push_back({argument, ""});
        }
    }
    if (request.granules.empty()) {
        throw UsageError("a granule and at least one LAYER=OUTPUT.tif are needed");
    }
    // Done after grouping, since a granule's layers are complete only at the next "+" or the end.
    // In "A + B b1=y.tif" it is A that is refused.
    for (const GranuleLayers& granule : request.granules) {
        if (granule.layers.empty()) {
            throw UsageError("the granule \"" + granule.granule +
                             "\" needs at least one LAYER=OUTPUT.tif");
        }
    }
    return request;
}

} // namespace quarvel::warp
