/*
 * Supplies what an engine does unless it overrides it: one job for each granule, no files of its
 * own, no cleanup, no refusals and no warnings. planFolder adds job references to the plan, and
 * fillJob later turns one reference into a whole job, calling the engine's own steps and
 * expectedOutputs for the parts that differ. Lists passed in by reference may be in their second
 * use, so the defaults empty them rather than leave them alone.
 */
#include "core/engine/Engine.h"

#include "core/plan/Plan.h"
#include "core/plan/SourceListing.h"
#include "core/script/ScriptWriter.h"
#include "core/text/Text.h"

#include <algorithm>

namespace quarvel {

std::vector<std::string> Engine::programs(const RunSettings&) const {
    return {};
}

bool Engine::needsBaseNames(bool) const {
    return true;
}

std::string Engine::outputBaseName(const std::string& base, MrtHost) const {
    return base;
}

void Engine::planFolder(const RunSettings&, const ListedFolder&, std::vector<std::string> bases,
                        std::size_t index, Plan& plan) const {
    // at() throws for an index past the plan's folders, so the unchecked access on the next line
    // is in range.
    plan.folders.at(index).bases = std::move(bases);
    const std::size_t granules = plan.folders[index].granules.size();
    for (std::size_t i = 0; i < granules; ++i) {
        plan.addJob(index, i);
    }
}

void Engine::refuseRunWithoutOutputs(const RunSettings&, const Plan&) const {}

// Reads ref.item as the granule's position, which is what planFolder above hands to addJob. An
// engine whose items are something else, such as bands, has to override this too, or the label and
// input would name the wrong granule.
void Engine::fillJob(const Plan& plan, std::size_t id, Job& job) const {
    const JobRef& ref = plan.jobs.at(id);
    const FolderPlan& folder = plan.folders.at(ref.folder);
    job.id = id;
    job.folder = ref.folder;
    job.label = folder.granules.at(ref.item);
    job.workingFolder = folder.path;
    job.logFile = plan.logPath;
    steps(plan, ref, job.steps);
    // Drops further inputs left from the job's last use but keeps the first string, whose room
    // ConcatInto can fill again.
    job.inputs.resize(1);
    ConcatInto(job.inputs[0],
               {GranuleFolderOf(folder), plan.mrt.separator, folder.granules[ref.item]});
    expectedOutputs(plan, ref, job.expectedOutputs);
}

void Engine::expectedOutputs(const Plan&, const JobRef&, std::vector<std::string>& outputs) const {
    outputs.clear();
}

std::vector<int> Engine::layerBands(const Plan&, const JobRef&) const {
    return {};
}

std::vector<PlannedFile> Engine::jobFiles(const Plan&, const JobRef&) const {
    return {};
}

std::size_t Engine::folderFileCount(const Plan&, std::size_t) const {
    return 0;
}

void Engine::folderFile(const Plan&, std::size_t, std::size_t, bool, PlannedFile&) const {}

std::size_t Engine::jobFileCount(const Plan&, std::size_t) const {
    return 0;
}

void Engine::jobFile(const Plan&, std::size_t, std::size_t, bool, PlannedFile&) const {}

std::size_t Engine::granuleJobCount(const Plan&, std::size_t) const {
    return 0;
}

void Engine::cleanup(const Plan&, std::size_t, std::vector<Step>& steps) const {
    steps.clear();
}

std::string Engine::scriptHeader(const ScriptWriter& writer, const Plan&,
                                 bool namesHoldBang) const {
    return writer.gdalHeader(namesHoldBang);
}

// Stops at the first "!" found in a program or argument. Cleanup steps belong to no job, so they
// need the second loop.
bool Engine::stepsMayHoldBang(const Plan& plan) const {
    const auto holds = [](const std::string& text) { return text.find('!') != std::string::npos; };
    const auto stepHolds = [&holds](const Step& step) {
        const std::vector<std::string> arguments = ArgumentsOf(step);
        return holds(ProgramOf(step)) || std::any_of(arguments.begin(), arguments.end(), holds);
    };
    std::vector<Step> scratch;
    for (std::size_t id = 0; id < plan.jobs.size(); ++id) {
        // `made` is read to its end before the next turn hands `scratch` out again.
        const std::vector<Step>& made = plan.steps(id, scratch);
        if (std::any_of(made.begin(), made.end(), stepHolds)) {
            return true;
        }
    }
    for (std::size_t index = 0; index < plan.folders.size(); ++index) {
        cleanup(plan, index, scratch);
        if (std::any_of(scratch.begin(), scratch.end(), stepHolds)) {
            return true;
        }
    }
    return false;
}

void Engine::refuseSettings(const RunSettings&, const FileSystem&) const {}

void Engine::warnAboutSettings(const RunSettings&, const FileSystem&, MrtHost,
                               std::vector<std::string>&) const {}

void Engine::warnAboutFolder(const FolderPlan&, const std::string&, MrtHost,
                             std::vector<std::string>&) const {}

void Engine::warnAboutPlan(const RunSettings&, const Plan&, const FileSystem&, const std::string&,
                           char, const std::string&, std::vector<std::string>&) const {}

} // namespace quarvel
