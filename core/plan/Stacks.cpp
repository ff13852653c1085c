#include "core/plan/Stacks.h"

#include "core/engine/Engine.h"
#include "core/plan/Plan.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace quarvel {

namespace {

bool Digits(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<long>(at),
                       text.begin() + static_cast<long>(at + count),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The layer an output is named after: "<stem>_res.<layer>.tif".
std::string LayerOf(const std::string& output) {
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
    for (std::size_t at = granuleName.find(".A"); at != std::string::npos;
         at = granuleName.find(".A", at + 1)) {
        if (!Digits(granuleName, at + 2, 7)) {
            continue;
        }
        const int year = std::stoi(granuleName.substr(at + 2, 4));
        int day = std::stoi(granuleName.substr(at + 6, 3));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (day < 1 || day > (leap ? 366 : 365)) {
            continue;
        }
        int month = 0;
        while (day > lengths[month]) {
            day -= lengths[month++];
        }
        const auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
        return granuleName.substr(at + 2, 4) + "-" + two(month + 1) + "-" + two(day);
    }
    return {};
}

std::string TileOf(const std::string& granuleName) {
    for (std::size_t at = 0; at + 8 <= granuleName.size(); ++at) {
        const char h =
            static_cast<char>(std::tolower(static_cast<unsigned char>(granuleName[at + 1])));
        const char v =
            static_cast<char>(std::tolower(static_cast<unsigned char>(granuleName[at + 4])));
        if (granuleName[at] == '.' && h == 'h' && v == 'v' && Digits(granuleName, at + 2, 2) &&
            Digits(granuleName, at + 5, 2) &&
            (at + 7 == granuleName.size() || granuleName[at + 7] == '.')) {
            return std::string("h") + granuleName.substr(at + 2, 2) + "v" +
                   granuleName.substr(at + 5, 2);
        }
    }
    return {};
}

std::vector<Stack> StacksOf(const Plan& plan) {
    std::map<std::string, Stack> stacks; // by file name
    for (const FolderPlan& folder : plan.folders) {
        if (folder.granules.empty()) {
            continue;
        }
        for (const std::size_t id : folder.jobs) {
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
        std::stable_sort(stack.bands.begin(), stack.bands.end(),
                         [](const StackBand& a, const StackBand& b) { return a.date < b.date; });
        all.push_back(std::move(stack));
    }
    return all;
}

} // namespace quarvel
