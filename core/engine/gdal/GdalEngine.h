#pragma once

#include "core/engine/Engine.h"

#include <string>

namespace quarvel {

// The input list gdalbuildvrt reads for the mosaic of `band`, and the mosaic it makes of
// `stem`: GDAL's intermediates in the folder, removed with the folder's cleanup; the list of
// the granules of `date` where the run groups them by date ("mosaic_b1_A2009001.txt").
std::string GdalMosaicListName(int band, const std::string& date = {});
std::string GdalMosaicName(const std::string& stem);

// Which program warps a granule's layers: this project's quarvel-warp, all the selected
// layers of a granule in one step, or GDAL's own gdalwarp, one step a layer.
enum class GdalWarper { QuarvelWarp, Gdalwarp };

// GDAL's engines: per granule one quarvel-warp of every selected layer ("gdal"), or one
// gdalwarp per selected layer ("gdalwarp"); in mosaic mode, for both, per selected band a
// gdalbuildvrt over that layer of every granule and a gdalwarp of the mosaic. The layers are
// those of the folder's first granule, as the listing read them, kept with the folder; each
// job, list and removal is made from them and the granules' names when asked for.
class GdalEngine : public Engine {
public:
    explicit GdalEngine(GdalWarper warper) : warper_(warper) {}
    std::string_view key() const override;
    std::string_view displayName() const override;
    bool readsGranules() const override { return true; }
    bool writesOutputFormats() const override { return true; }
    // Throws BatchError when quarvel-warp, named by its path, is not there.
    void refuseSettings(const RunSettings& settings, const FileSystem& fs) const override;
    std::vector<std::string> programs(const RunSettings& settings) const override;

    bool needsBaseNames(bool mosaic) const override;
    // Throws BatchError when the folder has granules but their layers are unknown.
    void planFolder(const RunSettings& settings, const ListedFolder& listed,
                    std::vector<std::string> bases, std::size_t index, Plan& plan) const override;
    void refuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) const override;

    void fillJob(const Plan& plan, std::size_t id, Job& job) const override;
    void steps(const Plan& plan, const JobRef& ref, std::vector<Step>& steps) const override;
    void expectedOutputs(const Plan& plan, const JobRef& ref,
                         std::vector<std::string>& outputs) const override;
    std::size_t folderFileCount(const Plan& plan, std::size_t index) const override;
    void folderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                    PlannedFile& file) const override;
    void cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const override;

    bool stepsMayHoldBang(const Plan& plan) const override;
    void warnAboutPlan(const RunSettings& settings, const Plan& plan, const FileSystem& fs,
                       const std::string& searchPath, char listSeparator,
                       const std::string& separator,
                       std::vector<std::string>& warnings) const override;

private:
    // Whether the granule jobs of `plan` (or a plan of `mosaic`) run quarvel-warp.
    bool runsQuarvelWarp(bool mosaic) const;
    GdalWarper warper_;
};

// Whether `engine` is one of GDAL's, whose jobs call GDAL's programs.
bool IsGdalEngine(const Engine& engine);

} // namespace quarvel
