#pragma once

#include "core/RunSettings.h"
#include "core/plan/Plan.h"
#include "core/plan/SourceListing.h"
#include "core/script/ScriptWriter.h"
#include "core/target/Target.h"

namespace quarvel {

// The most granules one folder may hold: MRT's batch tools count them in 16 bits.
inline constexpr std::size_t MaxGranulesPerFolder = 32767;

// The plan of a run, from its settings (folders ending with their separator) and what the
// source folder holds, for the system `target`. It reads no disk. Throws
// BatchError for what no script could do safely: a name a script cannot carry, granules whose
// derived names coincide, a folder with too many granules; a number the run needs that is
// not one (RefuseUnusableNumbers); a run whose jobs would make no output
// (RefuseRunWithoutOutputs).
Plan BuildPlan(const RunSettings& settings, const SourceListing& listing, const Target& target);

// The pattern of the files MRT makes for the output value `outputName` (a bare name or a
// path): it names each GeoTIFF after the output with ".<layer>" before ".tif", and turns every
// blank of the name into "_".
std::string OutputPattern(const std::string& outputName);

} // namespace quarvel
