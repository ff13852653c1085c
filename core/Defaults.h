#pragma once

#include "core/RunSettings.h"

#include <string>
#include <vector>

namespace quarvel {

// The choices the windows and the command line start from.

// The script a first start offers, before the user has chosen one: the one the platform's own
// shell runs.
#ifdef _WIN32
inline constexpr ScriptType NativeScriptType = ScriptType::WindowsBatch;
#else
inline constexpr ScriptType NativeScriptType = ScriptType::PosixShell;
#endif

// The pixel sizes offered for a projection, the first being the default: degrees for the
// geographic projection, metres for the others.
std::vector<std::string> PixelSizesFor(Projection projection);
std::string DefaultPixelSize(Projection projection);

// The Albers parameters and the area of interest before the user sets them.
AlbersParameters InitialAlbersParameters();
AreaOfInterest InitialAreaOfInterest();

// The settings of a run nobody changed anything for.
RunSettings InitialRunSettings();

} // namespace quarvel
