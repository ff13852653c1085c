/*
 * Turns the command line of the quality step into a QualityRequest and holds the help text that
 * describes it. Parsing goes in three passes: a search for a help option, a walk that fills the
 * request option by option, and a check that a product and a layer were given. The first problem
 * found ends it with a UsageError, so a request that comes back with `help` false has both.
 */
#include "quality/QualityRequest.h"

#include "core/quality/QualityRules.h"

namespace quarvel::quality {

std::string UsageText() {
    return "Usage: quarvel-quality --product NAME [--quality good|good-marginal|BITS]\n"
           "         [--physical] [--index ndvi|evi|ndwi FILE]... --layer NAME FILE...\n"
           "         [--input NAME FILE]...\n"
           "\n"
           "Masks reprojected MODIS layers by their QA layers, makes their values physical\n"
           "and writes spectral indices. Every FILE is a GeoTIFF on the same grid, as the\n"
           "GDAL engine of quarvel-batch warps the layers of one granule.\n"
           "\n"
           "  --product NAME   the product's short name, such as MOD13Q1: which QA layer\n"
           "                   governs which layer, how its bits read, the scales\n"
           "  --quality good   keep pixels whose MODLAND bits (0-1) say good (00)\n"
           "  --quality good-marginal\n"
           "                   keep good and marginal pixels (00 and 01)\n"
           "  --quality BITS   keep pixels passing every condition, such as 0-1=0,2-5<=2:\n"
           "                   bits FIRST-LAST (0 the least significant) = or <= a number,\n"
           "                   read in the product's main QA layer\n"
           "  --physical       write Float32 values in the layer's units; fill and values\n"
           "                   out of the valid range become NaN, the nodata\n"
           "  --index NAME FILE\n"
           "                   write the index, from physical reflectances after the mask\n"
           "  --layer NAME FILE\n"
           "                   a layer named as in the granule, and its GeoTIFF, rewritten\n"
           "  --input NAME FILE\n"
           "                   a layer only read (a QA layer or a band of an index)\n"
           "  -h, --help       show this text\n"
           "\n"
           "A masked pixel becomes the layer's nodata (its fill value), or NaN with\n"
           "--physical. Each output is written under a temporary name and renamed over the\n"
           "final one when every output is complete. Exit status: 0 done, 1 a file failed,\n"
           "2 a bad command line.\n";
}

QualityRequest ParseArguments(const std::vector<std::string>& arguments, bool& help) {
    help = false;
    // The search covers every argument, even one standing where an option's value would, so
    // `--product -h` sets `help`, and a faulty line that also holds -h gives no error. The request
    // is empty then, so the caller has to look at `help` first.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            help = true;
            return {};
        }
    }
    QualityRequest request;
    // Takes the argument after an option and leaves `i` on it, so that the loop's own increment
    // moves on to the next option. Whatever comes next counts as the value, even if it starts with
    // dashes.
    const auto value = [&](std::size_t& i, const std::string& option) -> const std::string& {
        if (i + 1 >= arguments.size()) {
            throw UsageError(option + " needs a value");
        }
        return arguments[++i];
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--product") {
            request.product = value(i, option);
        } else if (option == "--quality") {
            request.quality = value(i, option);
            // The text returned becomes the error message as it is; an empty one lets the choice
            // pass.
            if (const std::string problem = QualityChoiceProblem(request.quality);
                !problem.empty()) {
                throw UsageError(problem);
            }
        } else if (option == "--physical") {
            request.physical = true;
        } else if (option == "--index") {
            IndexOutput index;
            index.index = value(i, option);
            if (!SpectralIndexNamed(index.index)) {
                throw UsageError("--index takes ndvi, evi or ndwi, not \"" + index.index + "\"");
            }
            // The name has to be taken before the file, as each call moves `i` on. With `--index
            // ndvi out.tif` at 0, 1 and 2, `i` ends at 2 and the loop goes on at 3.
            index.file = value(i, option);
            request.indices.push_back(index);
        } else if (option == "--layer" || option == "--input") {
            LayerFile layer;
            layer.layer = value(i, option);
            layer.file = value(i, option);
            // Both options fill one list in command-line order; this flag alone tells an output
            // from a layer that is just read.
            layer.rewrite = option == "--layer";
            request.layers.push_back(layer);
        } else {
            throw UsageError("unknown argument \"" + option + "\"");
        }
    }
    if (request.product.empty()) {
        throw UsageError("--product is needed");
    }
    if (request.layers.empty()) {
        throw UsageError("at least one --layer is needed");
    }
    return request;
}

} // namespace quarvel::quality
