#pragma once

#include "BatchInputs.h"
#include "BatchJob.h"

#include <string>

namespace quarvel {

// Sets projectionType, projectionParams and datumLine from the selected projection; with no
// projection selected all three keep their values.
void ProjectionStep(const BatchInputs& inputs, BatchJob& job);

// Sets ulCorner (north, a blank, west) and lrCorner (south, a blank, east), texts as typed.
void CornerStep(const BatchInputs& inputs, BatchJob& job);

// Whether a parameter file carries the latitude/longitude window: only when neither corner
// is exactly "0 0".
bool CornerRule(const BatchJob& job);

} // namespace quarvel
