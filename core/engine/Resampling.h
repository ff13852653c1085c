#pragma once

#include "core/RunSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// The resampling words of both engines, and the rule that keeps a layer of bit fields at the
// nearest input pixel: an average of two QA words or state flags is a value neither held.

struct MrtFacts;
struct Plan;
struct SourceListing;

// MRT's RESAMPLING_TYPE word: NEAREST_NEIGHBOR, BILINEAR, CUBIC_CONVOLUTION.
const char* MrtResamplingWord(Resampling resampling);
// gdalwarp's -r word: near, bilinear, cubic.
const char* GdalResamplingWord(Resampling resampling);

// Whether the layer called `name` holds bit fields or flags rather than quantities, told by
// the words of its name (split at blanks, "_" and the other signs, any case): QA, QC (also
// followed by digits, "QA500m"), quality, state, reliability, flag(s), and "clear sky" (the
// days' bits of MOD11's Clear_sky_days).
bool HoldsBitFields(const std::string& name);

// The method the layer called `name` takes when `chosen` is asked for.
Resampling ResamplingOfLayer(Resampling chosen, const std::string& name);

// The warning for the layers of `names` that keep the nearest pixel while `chosen` is
// another method; empty when there are none. `granuleFiles`: the layers share MRT's
// parameter file of each granule with layers of quantities, which then keep the nearest
// pixel too.
std::string NearestLayersWarning(Resampling chosen, const std::vector<std::string>& names,
                                 bool granuleFiles);

// The resampling of `plan` from the first granule `listing` read: the layers the band pattern
// selects that hold bit fields (Plan::bitFieldLayers, MrtFacts::bitFieldBands), and MRT's
// word of the method chosen.
void PlanResampling(const RunSettings& settings, const SourceListing& listing, Plan& plan);

// RESAMPLING_TYPE's word of a parameter file holding `bands` (nothing: every band selected).
std::string_view MrtFileResampling(const MrtFacts& mrt, const std::vector<int>* bands);

} // namespace quarvel
