/*
 * Turns the typed projection and corner texts into the lines of a job's parameter file. The steps
 * write into the BatchJob they are given, and CornerRule reads the corners that CornerStep stores,
 * so it must come after it.
 */
#include "Projection.h"

namespace quarvel {

void ProjectionStep(const BatchInputs& inputs, BatchJob& job) {
    switch (inputs.projection) {
    case Projection::Geographic:
        job.projectionType = "GEO";
        job.projectionParams = "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )";
        job.datumLine = "DATUM = WGS84";
        break;
    case Projection::Albers:
        // Positions 3, 4, 5 and 7 of MRT's Albers Equal Area list: the standard parallels,
        // the central meridian and the false easting.
        job.projectionType = "AEA";
        // The texts go in unchecked. Parallels 25 and 47, meridian 105 and easting 0 begin "0.0
        // 0.0 25 47 105 0.0 0", and eight zeros complete the fifteen.
        job.projectionParams = "  0.0 0.0 " + inputs.txtSP1 + " " + inputs.txtSP2 + " " +
                               inputs.txtCM + " 0.0 " + inputs.txtFE +
                               " 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )";
        job.datumLine = "DATUM = WGS84";
        break;
    case Projection::Sinusoidal:
        job.projectionType = "SIN";
        job.projectionParams =
            "  6370997.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )";
        job.datumLine = "DATUM = NODATUM";
        break;
    case Projection::None:
        break;
    }
}

void CornerStep(const BatchInputs& inputs, BatchJob& job) {
    job.ulCorner = inputs.txtNorth + " " + inputs.txtWest;
    job.lrCorner = inputs.txtSouth + " " + inputs.txtEast;
}

bool CornerRule(const BatchJob& job) {
    // Compares text, not numbers: "0.0 0" is not "0 0" and counts as a corner.
    return job.ulCorner != "0 0" && job.lrCorner != "0 0";
}

} // namespace quarvel
