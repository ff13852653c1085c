/*
 * Builds the starting values as text, InitialRunSettings combining the others into one
 * RunSettings.
 */
#include "core/Defaults.h"

namespace quarvel {

std::vector<std::string> PixelSizesFor(Projection projection) {
    if (projection == Projection::Geographic) {
        return {"0.002", "0.004", "0.008"};
    }
    return {"250", "500", "1000"};
}

std::string DefaultPixelSize(Projection projection) {
    // front() needs a non-empty list, so each branch above must keep at least one size.
    return PixelSizesFor(projection).front();
}

AlbersParameters InitialAlbersParameters() {
    return {"45", "52", "64", "8500000"};
}

AreaOfInterest InitialAreaOfInterest() {
    return {"0", "0", "0", "0"};
}

RunSettings InitialRunSettings() {
    RunSettings settings;
    settings.albers = InitialAlbersParameters();
    settings.areaOfInterest = InitialAreaOfInterest();
    // Follows the projection RunSettings starts with, so the two agree.
    settings.pixelSize = DefaultPixelSize(settings.projection);
    return settings;
}

} // namespace quarvel
