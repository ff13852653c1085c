/*
 * Groups the outputs a plan expects into one stack per layer, and per tile when the run makes no
 * mosaics, then turns each stack into a command step. StackSteps takes the stacks from StacksOf,
 * which walks the folders and their jobs, reads date and tile from a granule's name and gets the
 * output names, layers filled in, from OutputNames. All of it is worked out from the plan and its
 * names; no output is opened here.
 */
#include "core/plan/Stacks.h"

#include "core/plan/GranuleSelection.h"

#include "core/engine/Engine.h"
#include "core/plan/Plan.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace quarvel {

namespace {

// The layer an output is named after: "<stem>_res.<layer>.tif".
std::string LayerOf(const std::string& output) {
    // The length test keeps ".tif" from overlapping "_res.": "a_res.tif" has no layer and gives an
    // empty string, while "a_res.NDVI.tif" gives 14 - 4 - 1 - 5 = 4 characters, "NDVI".
    const std::size_t res = output.rfind("_res.");
    if (res == std::string::npos || output.size() < res + 5 + 4 ||
        output.compare(output.size() - 4, 4, ".tif") != 0) {
        return {};
    }
    return output.substr(res + 5, output.size() - 4 - res - 5);
}

// MRT's one pattern per job ("X_res.*.tif") made into a name per layer it writes.
std::vector<std::string> OutputNames(const Plan& plan, std::size_t id, const FolderPlan& folder) {
    std::vector<std::string> scratch;
    std::vector<std::string> names;
    for (const std::string& output : plan.expectedOutputs(id, scratch)) {
        const std::size_t star = output.find('*');
        if (star == std::string::npos) {
            names.push_back(output);
            continue;
        }
        // Bands count from 1, layerNames from 0. A band without a known layer name is skipped, so
        // a folder whose layers were not read adds no names for a pattern.
        for (const int band : plan.engine->layerBands(plan, plan.jobs.at(id))) {
            if (band >= 1 && static_cast<std::size_t>(band) <= folder.layerNames.size()) {
                names.push_back(output.substr(0, star) + folder.layerNames[band - 1] +
                                output.substr(star + 1));
            }
        }
    }
    return names;
}

} // namespace

std::vector<Step> StackSteps(const Plan& plan) {
    std::vector<Step> steps;
    if (plan.stackProgram.empty()) {
        return steps;
    }
    for (const Stack& stack : StacksOf(plan)) {
        Command command;
        command.program = plan.stackProgram;
        command.arguments.push_back(stack.path);
        for (const StackBand& band : stack.bands) {
            command.arguments.push_back(band.date + "=" + band.file);
        }
        steps.emplace_back(std::move(command));
    }
    return steps;
}

std::string IsoAcquisitionDate(const std::string& granuleName) {
    const std::optional<long> day = AcquisitionDay(AcquisitionDate(granuleName));
    return day ? IsoDateOfDay(*day) : std::string();
}

std::string TileOf(const std::string& granuleName) {
    const std::optional<Tile> tile = TileOfName(granuleName);
    if (!tile) {
        return {};
    }
    char text[8];
    std::snprintf(text, sizeof text, "h%02dv%02d", tile->h, tile->v);
    return text;
}

std::vector<Stack> StacksOf(const Plan& plan) {
    std::map<std::string, Stack> stacks; // by file name
    for (const FolderPlan& folder : plan.folders) {
        if (folder.granules.empty()) {
            continue;
        }
        for (const std::size_t id : folder.jobs) {
            // A mosaic job is dated by its folder's first granule; a granule job's item is its
            // index in the folder's granules.
            const std::string& granule =
                plan.mosaic ? folder.granules.front() : folder.granules.at(plan.jobs.at(id).item);
            const std::string date = IsoAcquisitionDate(granule);
            const std::string tile = plan.mosaic ? std::string() : TileOf(granule);
            if (date.empty() || (!plan.mosaic && tile.empty())) {
                continue;
            }
            for (const std::string& name : OutputNames(plan, id, folder)) {
                const std::string layer = LayerOf(name);
                if (layer.empty()) {
                    continue;
                }
                const std::string file =
                    "stack_" + layer + (tile.empty() ? "" : "_" + tile) + ".vrt";
                // The first output of a stack creates its entry here, and the empty path marks it
                // as new.
                Stack& stack = stacks[file];
                if (stack.path.empty()) {
                    stack.path = plan.sourceFolder + file;
                    stack.layer = layer;
                    stack.tile = tile;
                }
                stack.bands.push_back({date, folder.path + plan.mrt.separator + name});
            }
        }
    }
    std::vector<Stack> all;
    for (auto& [file, stack] : stacks) {
        // ISO dates sort as text in calendar order, and the stable sort keeps outputs of one date
        // in folder and job order.
        std::stable_sort(stack.bands.begin(), stack.bands.end(),
                         [](const StackBand& a, const StackBand& b) { return a.date < b.date; });
        all.push_back(std::move(stack));
    }
    return all;
}

} // namespace quarvel
