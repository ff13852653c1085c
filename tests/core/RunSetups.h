#pragma once

#include "core/Defaults.h"
#include "core/RunSettings.h"
#include "tests/core/MemoryFileSystem.h"

#include <cstddef>
#include <string>

namespace quarvel::test {

// The first start's settings for a POSIX source folder /data/modis/ with MRT under
// /opt/mrt/bin/, selecting bandPattern of a product of bandCount bands.
inline RunSettings PosixRun(ScriptType script, std::string bandPattern, std::size_t bandCount) {
    RunSettings in = InitialRunSettings();
    in.scriptType = script;
    in.sourceFolder = "/data/modis/";
    in.mrtFolder = "/opt/mrt/bin/";
    in.bandPattern = std::move(bandPattern);
    in.productBandCount = bandCount;
    return in;
}

// The first start's settings for D:\modis\ with MRT under C:\MRT\bin\: bands 1 and 3 of a
// three-band product at 250 m.
inline RunSettings WindowsRun() {
    RunSettings in = InitialRunSettings();
    in.sourceFolder = R"(D:\modis\)";
    in.mrtFolder = R"(C:\MRT\bin\)";
    in.bandPattern = "1 0 1";
    in.pixelSize = "250";
    in.productBandCount = 3;
    return in;
}

// MRT's two programs and its data tables under C:\MRT\, where a WindowsRun looks for them.
inline void InstallMrt(MemoryFileSystem& fs) {
    fs.addFile(R"(C:\MRT\bin)", "resample.exe");
    fs.addFile(R"(C:\MRT\bin)", "mrtmosaic.exe");
    fs.addFile(R"(C:\MRT\data)", "datum.txt");
    fs.addFile(R"(C:\MRT\data)", "spheroid.txt");
}

} // namespace quarvel::test
