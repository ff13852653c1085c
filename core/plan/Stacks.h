#pragma once

#include "core/plan/Step.h"

#include <string>
#include <vector>

namespace quarvel {

struct Plan;

// One band of a stack of dates: an output of the run and the date of its granules.
struct StackBand {
    std::string date; // ISO 8601, "2009-01-17"
    std::string file; // the output's path
};

// A VRT over the outputs of one layer (and, without mosaics, of one tile) in every folder, one
// band per output in date order, so that a season opens as one time series.
struct Stack {
    std::string path; // "<run folder>stack_<layer>.vrt", or "stack_<layer>_<hNNvNN>.vrt"
    std::string layer;
    std::string tile; // "h20v03"; empty for mosaics
    std::vector<StackBand> bands;
};

// The stacks of the plan's outputs. Outputs of different tiles lie on different grids, so
// without mosaics each tile has stacks of its own; with mosaics a folder's mosaic is one
// output per layer. An output whose date or layer is not known from its names (MRT without
// the granules' layers read) is in no stack.
std::vector<Stack> StacksOf(const Plan& plan);

// The program that writes a stack from the scripts, found on PATH, installed beside
// quarvel-batch: "quarvel-stack OUTPUT.vrt DATE=FILE...".
inline constexpr const char* StackProgram = "quarvel-stack";

// The steps that write the plan's stacks (none without Plan::stackProgram), every path whole.
std::vector<Step> StackSteps(const Plan& plan);

// The acquisition date of a granule named "<product>.AYYYYDDD....", as an ISO date; empty when
// the name holds none.
std::string IsoAcquisitionDate(const std::string& granuleName);

// The tile of a granule named "....hNNvNN....", lower-cased; empty when the name holds none.
std::string TileOf(const std::string& granuleName);

} // namespace quarvel
