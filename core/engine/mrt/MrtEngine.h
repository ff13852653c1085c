#pragma once

#include "core/engine/Engine.h"

namespace quarvel {

// MRT's engine: per granule one resample of a parameter file made for it, or per selected band
// an mrtmosaic of the folder's list and a resample of the mosaic. A job, its parameter file,
// its removals and the folder's list are made from the granules' names when asked for.
class MrtEngine : public Engine {
public:
    std::string_view key() const override { return "mrt"; }
    std::string_view displayName() const override { return "MRT"; }
    std::vector<std::string> programs(const RunSettings& settings) const override;

    bool needsBaseNames(bool mosaic) const override;
    std::string outputBaseName(const std::string& base, MrtHost host) const override;
    void planFolder(const RunSettings& settings, const ListedFolder& listed,
                    std::vector<std::string> bases, std::size_t index, Plan& plan) const override;
    void refuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) const override;

    void fillJob(const Plan& plan, std::size_t id, Job& job) const override;
    void steps(const Plan& plan, const JobRef& ref, std::vector<Step>& steps) const override;
    void expectedOutputs(const Plan& plan, const JobRef& ref,
                         std::vector<std::string>& outputs) const override;
    std::vector<int> layerBands(const Plan& plan, const JobRef& ref) const override;
    std::vector<PlannedFile> jobFiles(const Plan& plan, const JobRef& ref) const override;
    std::size_t folderFileCount(const Plan& plan, std::size_t index) const override;
    void folderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                    PlannedFile& file) const override;
    std::size_t jobFileCount(const Plan& plan, std::size_t index) const override;
    void jobFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                 PlannedFile& file) const override;
    std::size_t granuleJobCount(const Plan& plan, std::size_t index) const override;
    void cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const override;

    std::string scriptHeader(const ScriptWriter& writer, const Plan& plan,
                             bool namesHoldBang) const override;
    bool stepsMayHoldBang(const Plan& plan) const override;

    void warnAboutSettings(const RunSettings& settings, const FileSystem& fs, MrtHost host,
                           std::vector<std::string>& warnings) const override;
    void warnAboutFolder(const FolderPlan& folder, const std::string& separator, MrtHost host,
                         std::vector<std::string>& warnings) const override;
};

} // namespace quarvel
