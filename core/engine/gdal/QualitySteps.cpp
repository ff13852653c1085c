/*
 * Turns the run's quality choices into a checked plan, then into the commands of each granule. The
 * choices are checked once for the run and again against each folder's first granule, and a choice
 * that cannot be met throws before any step is made. What the run asks for is kept in the plan's
 * quality part; what a folder must read beyond its selected layers is kept in the folder's. The
 * append functions only read these two, so planning must come first. They name files through the
 * same helper as the warps, which is how one command finds what another wrote.
 */
#include "core/engine/gdal/QualitySteps.h"

#include "core/BatchError.h"
#include "core/engine/gdal/GdalSteps.h"
#include "core/quality/QualityRules.h"
#include "core/text/Text.h"

#include <algorithm>

namespace quarvel {

namespace {

// Exact, case-sensitive match by linear search.
bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void RefuseQualityWithout(const RunSettings& settings, const std::string& engine) {
    if (settings.quality.any()) {
        throw BatchError("--quality, --physical and --index are made by the GDAL engine's "
                         "quality step, which the chosen engine's jobs do not have; choose "
                         "--engine gdal",
                         "--engine " + engine);
    }
}

// Needs the folder's selected layers already filled in. Call it once for a folder: the extra
// layers are appended, so a second call would list them twice.
void PlanQuality(const RunSettings& settings, const std::string& product,
                 const std::vector<Layer>& layers, Plan& plan, FolderPlan& folder) {
    const QualityChoices& choices = settings.quality;
    if (!choices.any()) {
        return;
    }
    // An empty program name marks the first call. The assignment below never leaves it empty, as a
    // default name stands in for a missing choice, so later folders skip this block.
    if (plan.quality.program.empty()) {
        if (const std::string problem =
                choices.quality.empty() ? std::string() : QualityChoiceProblem(choices.quality);
            !problem.empty()) {
            throw BatchError(problem, choices.quality);
        }
        plan.quality = {choices.program.empty() ? "quarvel-quality" : choices.program,
                        choices.quality,
                        choices.physical,
                        {}};
        if (!choices.indices.empty()) {
            const std::optional<std::vector<std::string>> indices = IndexList(choices.indices);
            if (!indices) {
                throw BatchError("--index takes ndvi, evi or ndwi, separated by commas",
                                 choices.indices);
            }
            plan.quality.indices = *indices;
        }
    }
    if (settings.mosaic) {
        throw BatchError("--quality, --physical and --index work on each granule's outputs; "
                         "they are not made for mosaics yet",
                         folder.path);
    }
    if (FamilyOf(product) == ProductFamily::None) {
        throw BatchError("Quarvel has no quality or scale table for the product \"" + product +
                             "\" (it has them for MOD09A1, MOD09Q1, MOD11A1/A2, MOD13 and "
                             "MOD15, and their MYD and MCD twins)",
                         folder.path);
    }
    folder.quality.product = product;
    std::vector<std::string> all;
    for (const Layer& layer : layers) {
        all.push_back(layer.name);
    }
    // Starts as the selected layers and grows only at its end. With A and B selected and an index
    // needing B and C, it becomes A, B, C.
    std::vector<std::string> read; // every layer the step reads
    for (const FolderLayer& layer : folder.layers) {
        read.push_back(layer.name);
    }
    // Adds a layer once, however many indices or QA tests ask for it, and leaves a selected one in
    // its place, so that it is neither warped twice nor removed as an extra.
    const auto needs = [&](const std::string& name) {
        if (!Has(read, name)) {
            read.push_back(name);
        }
    };
    for (const std::string& index : plan.quality.indices) {
        const std::vector<std::string> bands = IndexBandsOf(product, *SpectralIndexNamed(index));
        if (bands.empty()) {
            throw BatchError("--index " + index + " needs reflectance bands that " + product +
                                 " does not have (MOD09A1 gives ndvi, evi and ndwi; MOD09Q1 "
                                 "ndvi only)",
                             folder.path);
        }
        for (const std::string& band : bands) {
            if (!Has(all, band)) {
                throw BatchError("--index " + index + " needs the layer \"" + band +
                                     "\", which the folder's first granule does not hold",
                                 folder.path);
            }
            needs(band);
        }
    }
    // Runs after the indices so that their bands, selected or not, get their QA layers too.
    if (!choices.quality.empty()) {
        bool governed = false;
        // A copy, because needs() appends to `read` and could invalidate the loop's iterators. It
        // also keeps the QA layers added here from being looked up as data themselves.
        const std::vector<std::string> data = read;
        for (const std::string& name : data) {
            for (const QaTest& test : QaTestsOf(product, all, name, choices.quality)) {
                governed = true;
                needs(test.qaLayer);
            }
        }
        // One governed layer is enough: others without a QA layer raise no error.
        if (!governed) {
            throw BatchError("--quality: no layer selected from " + product +
                                 " has a QA layer Quarvel reads (see the quality table in "
                                 "README.md)",
                             folder.path);
        }
    }
    // With an index chosen, a selection without any scale is accepted, since the step still has
    // the index to make.
    if (choices.physical && plan.quality.indices.empty() &&
        std::none_of(folder.layers.begin(), folder.layers.end(), [&](const FolderLayer& layer) {
            return PhysicalScaleOf(product, layer.name).has_value();
        })) {
        throw BatchError("--physical: no layer selected from " + product +
                             " has a scale in Quarvel's table (see README.md)",
                         folder.path);
    }
    // Positions from the selected count on are exactly the added layers: in the example above,
    // only C at position 2.
    for (std::size_t k = folder.layers.size(); k < read.size(); ++k) {
        const auto layer = std::find_if(layers.begin(), layers.end(),
                                        [&](const Layer& each) { return each.name == read[k]; });
        folder.quality.extraLayers.push_back({layer->name, layer->grid});
    }
}

// `base` must be the stem the granule's other outputs are named from, or the quality command would
// look for files the warps did not make.
void AppendQualitySteps(const Plan& plan, const FolderPlan& folder, const std::string& granule,
                        const std::string& base, std::vector<Step>& steps, bool warpExtras) {
    if (!plan.quality.any()) {
        return;
    }
    const std::vector<QualityLayer>& extras = folder.quality.extraLayers;
    // Without `warpExtras` only the warps are left out; the extras are still read and removed
    // below.
    for (const QualityLayer& layer : warpExtras ? extras : std::vector<QualityLayer>()) {
        Command& warp = Become<Command>(steps.emplace_back());
        warp.program = plan.gdal.gdalwarp;
        // A copy of the run's options, so the resampling changed for one layer does not carry over
        // to the next. Input and output must follow the options, in that order.
        warp.arguments = plan.gdal.warpOptions;
        WarpOptionsForLayer(warp.arguments, layer.name);
        warp.arguments.push_back(EosGridLayer(granule, layer.grid, layer.name));
        warp.arguments.push_back(FileArgument(GdalOutputName(base, layer.name)));
    }
    // This reference holds only until the next emplace_back, which may move the steps, so all
    // arguments are added before the removals.
    Command& quality = Become<Command>(steps.emplace_back());
    quality.program = plan.quality.program;
    quality.arguments = {"--product", folder.quality.product};
    if (!plan.quality.quality.empty()) {
        quality.arguments.insert(quality.arguments.end(), {"--quality", plan.quality.quality});
    }
    if (plan.quality.physical) {
        quality.arguments.push_back("--physical");
    }
    for (const std::string& index : plan.quality.indices) {
        const std::string name = LayerNameOf(*SpectralIndexNamed(index));
        quality.arguments.insert(quality.arguments.end(),
                                 {"--index", index, FileArgument(GdalOutputName(base, name))});
    }
    for (const FolderLayer& layer : folder.layers) {
        quality.arguments.insert(
            quality.arguments.end(),
            {"--layer", layer.name, FileArgument(GdalOutputName(base, layer.name))});
    }
    for (const QualityLayer& layer : extras) {
        quality.arguments.insert(
            quality.arguments.end(),
            {"--input", layer.name, FileArgument(GdalOutputName(base, layer.name))});
    }
    // Last, as the quality command reads these files.
    for (const QualityLayer& layer : extras) {
        Become<Remove>(steps.emplace_back()).path = FileArgument(GdalOutputName(base, layer.name));
    }
}

// Adds nothing when no index was planned. The names must match those given after --index above, or
// the job would wait for files under other names.
void AppendQualityOutputs(const Plan& plan, const std::string& base,
                          std::vector<std::string>& outputs) {
    for (const std::string& index : plan.quality.indices) {
        outputs.push_back(GdalOutputName(base, LayerNameOf(*SpectralIndexNamed(index))));
    }
}

} // namespace quarvel
