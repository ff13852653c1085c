/*
 * Makes whole jobs, steps and files from the compact plan when they are asked for. The plan keeps
 * a folder and an item number for each job, and its engine turns these into the result. The engine
 * is held by pointer, so it must outlive the plan and its copies. A reference returned from a
 * `scratch` argument shows new contents once that scratch is filled again.
 */
#include "core/plan/Plan.h"

#include <stdexcept>
#include <string>

namespace quarvel {

const std::string& GranuleFolderOf(const FolderPlan& folder) {
    return folder.granuleFolder.empty() ? folder.path : folder.granuleFolder;
}

std::string MosaicNameOf(const FolderPlan& folder) {
    // With an empty folder name the date still follows the underscore, as in "_A2009001".
    return folder.date.empty() ? folder.name : folder.name + "_" + folder.date;
}

std::string MosaicJobLabel(const FolderPlan& folder, int band) {
    return (folder.date.empty() ? "band " : folder.date + " band ") + std::to_string(band);
}

void Plan::addJob(std::size_t folder, std::size_t item) {
    // The size is read before the job is added, so it is the new job's position: with 5 jobs
    // planned, the folder records 5. An unknown folder throws here, before either list changes.
    folders.at(folder).jobs.push_back(jobs.size());
    jobs.push_back({static_cast<std::uint32_t>(folder), static_cast<std::uint32_t>(item)});
}

Job Plan::job(std::size_t id) const {
    // Checked here because fillJob hands the id to the engine without a check of its own.
    if (id >= jobs.size()) {
        throw std::out_of_range("no job " + std::to_string(id) + " in the plan");
    }
    Job made;
    fillJob(id, made);
    return made;
}

void Plan::fillJob(std::size_t id, Job& job) const {
    engine->fillJob(*this, id, job);
}

const std::vector<Step>& Plan::steps(std::size_t id, std::vector<Step>& scratch) const {
    engine->steps(*this, jobs.at(id), scratch);
    return scratch;
}

const std::vector<std::string>& Plan::expectedOutputs(std::size_t id,
                                                      std::vector<std::string>& scratch) const {
    engine->expectedOutputs(*this, jobs.at(id), scratch);
    return scratch;
}

std::vector<PlannedFile> Plan::jobFiles(std::size_t id) const {
    return engine->jobFiles(*this, jobs.at(id));
}

std::size_t FolderFileCount(const Plan& plan, std::size_t index) {
    return plan.engine->folderFileCount(plan, index);
}

void FolderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                PlannedFile& file) {
    plan.engine->folderFile(plan, index, k, withText, file);
}

std::size_t MadeFileCount(const Plan& plan, std::size_t index) {
    return plan.engine->jobFileCount(plan, index);
}

void MadeFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
              PlannedFile& file) {
    plan.engine->jobFile(plan, index, k, withText, file);
}

std::size_t GranuleJobCount(const Plan& plan, std::size_t index) {
    return plan.engine->granuleJobCount(plan, index);
}

const std::vector<Step>& CleanupOf(const Plan& plan, std::size_t index,
                                   std::vector<Step>& scratch) {
    plan.engine->cleanup(plan, index, scratch);
    return scratch;
}

std::vector<Step> CleanupOf(const Plan& plan, std::size_t index) {
    std::vector<Step> scratch;
    // The call returns a reference to the local scratch, and returning by value copies the steps
    // before it is destroyed.
    return CleanupOf(plan, index, scratch);
}

} // namespace quarvel
