// Writes what a run on Windows writes, for the golden files: each case is a run of the core on a
// source folder D:\modis\ held in memory (MRT under C:\MRT\bin\, GDAL under C:\OSGeo4W\bin\),
// written out under OUT/<case>/ as
//   files/<path>   every file the run wrote, by its path under the source folder ("/" between
//                  folders), in UTF-8 (the code page it is written in is named in files.txt);
//   files.txt      per written file: the code page it is written in, whether it is made
//                  executable, and its path, sorted;
//   result.txt     the summary of the run and its warnings, or the error that stopped it.
//
// usage: golden-windows OUT

#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/RunSettings.h"
#include "core/engine/Engines.h"
#include "core/plan/CreateBatch.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"
#include "tests/core/TableGranuleReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

using quarvel::Engine;
using quarvel::FindEngine;
using quarvel::Projection;
using quarvel::RunSettings;
using quarvel::test::MemoryFileSystem;

const std::string Source = R"(D:\modis\)";

// Folders and granules whose names cmd, MRT's parameter reader or a code page handle apart;
// the GDAL engine takes granule names MRT cannot read too.
struct Folder {
    std::string name;
    std::vector<std::string> granules;
};

std::vector<Folder> AwkwardTree(const Engine* engine) {
    std::vector<Folder> tree = {
        {"week 01",
         {"MOD09Q1.A2009001.h20v02.005.hdf", "MOD09Q1.A2009001.h21v02 (copy) 50%!\xc3\xa9.hdf"}},
        {"a(b)", {"MOD09Q1.A2009001.h20v02.005.hdf"}},
        {"c,d", {"MOD09Q1.A2009001.h20v02.005.hdf"}},
        {"50% wow!", {"MOD09Q1.A2009001.h20v02.005.hdf"}},
        {"x=y", {"MOD09Q1.A2009001.h20v02.005.hdf"}},
        {"S\xc3\xbc"
         "d",
         {"MOD09Q1.A2009001.h20v02.005.hdf", "MOD09Q1.A2009001.h21v02.005.hdf"}},
    };
    if (engine != FindEngine("mrt")) {
        tree[5].granules.push_back("MOD09Q1.A2009001.h22v02,b=c.hdf");
    }
    return tree;
}

struct Variant {
    std::string name;
    Projection projection;
    std::string pixelSize;
    bool areaOfInterest;
    bool removeIntermediates;
};

const std::vector<Variant>& Variants() {
    static const std::vector<Variant> variants = {
        {"albers", Projection::Albers, "250", false, true},
        {"geographic-aoi", Projection::Geographic, "0.002083", true, true},
        {"sinusoidal-aoi-keep", Projection::Sinusoidal, "231.656358", true, false},
    };
    return variants;
}

std::string EncodingName(quarvel::TextEncoding encoding) {
    switch (encoding) {
    case quarvel::TextEncoding::System:
        return "ansi";
    case quarvel::TextEncoding::Console:
        return "oem";
    case quarvel::TextEncoding::Bytes:
        return "bytes";
    }
    return "?";
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Runs `settings` on `fs` and writes what it wrote and said under `out`.
void WriteCase(const std::filesystem::path& out, const RunSettings& settings, MemoryFileSystem& fs,
               const quarvel::GranuleReader* reader) {
    const std::string sourceKey = MemoryFileSystem::Normal(Source) + "\\";
    std::string result;
    try {
        quarvel::Plan plan;
        const quarvel::RunSummary summary = quarvel::CreateBatch(settings, fs, plan, reader);
        result = "folders " + std::to_string(summary.folders) + "\ngranules " +
                 std::to_string(summary.granules) + "\nfiles written " +
                 std::to_string(summary.filesWritten) + "\nscript " + summary.batchPath + "\n";
        for (const std::string& warning : summary.warnings) {
            result += "warning: " + warning + "\n";
        }
    } catch (const quarvel::BatchError& e) {
        result = std::string("error: ") + e.what() + "\n";
    }
    WriteFile(out / "result.txt", result);

    std::vector<std::string> listing;
    for (const std::string& path : fs.written()) {
        if (path.rfind(sourceKey, 0) != 0) {
            throw std::runtime_error("written outside the source folder: " + path);
        }
        std::string relative = path.substr(sourceKey.size());
        std::replace(relative.begin(), relative.end(), '\\', '/');
        WriteFile(out / "files" / std::filesystem::u8path(relative), fs.file(path));
        listing.push_back(EncodingName(fs.encodingOf(path)) + " " +
                          (fs.isExecutable(path) ? "executable " : "plain ") + relative);
    }
    std::sort(listing.begin(), listing.end());
    std::string text;
    for (const std::string& line : listing) {
        text += line + "\n";
    }
    WriteFile(out / "files.txt", text);
}

RunSettings BaseRun(const Engine* engine, bool mosaic, const Variant& variant) {
    RunSettings in = quarvel::test::WindowsRun();
    in.scriptType = quarvel::ScriptType::WindowsBatch;
    in.engine = engine;
    in.gdalFolder = engine != FindEngine("mrt") ? R"(C:\OSGeo4W\bin\)" : "";
    // Where the package would install it, beside quarvel-batch.exe.
    in.warpProgram = R"(C:\Program Files\Quarvel\quarvel-warp)";
    in.mosaic = mosaic;
    in.projection = variant.projection;
    in.pixelSize = variant.pixelSize;
    in.removeIntermediates = variant.removeIntermediates;
    if (variant.areaOfInterest) {
        in.areaOfInterest = {"45", "25", "41", "22"};
    }
    return in;
}

void InstallPrograms(MemoryFileSystem& fs) {
    quarvel::test::InstallMrt(fs);
    for (const char* program : {"gdalwarp.exe", "gdalbuildvrt.exe", "gdalinfo.exe"}) {
        fs.addFile(R"(C:\OSGeo4W\bin)", program);
    }
    fs.addFile(R"(C:\Program Files\Quarvel)", "quarvel-warp.exe");
}

void EngineCases(const std::filesystem::path& out) {
    quarvel::test::TableGranuleReader reader;
    for (const Engine* engine : {FindEngine("mrt"), FindEngine("gdal"), FindEngine("gdalwarp")}) {
        for (const Folder& folder : AwkwardTree(engine)) {
            for (const std::string& granule : folder.granules) {
                reader.granules[granule] = quarvel::test::Mod09q1C5();
            }
        }
    }
    for (const Engine* engine : {FindEngine("mrt"), FindEngine("gdal"), FindEngine("gdalwarp")}) {
        for (const bool mosaic : {false, true}) {
            // GDAL's own warper: its mosaics are the gdal engine's, step for step.
            if (mosaic && engine == FindEngine("gdalwarp")) {
                continue;
            }
            for (const Variant& variant : Variants()) {
                MemoryFileSystem fs;
                InstallPrograms(fs);
                for (const Folder& folder : AwkwardTree(engine)) {
                    for (const std::string& granule : folder.granules) {
                        fs.addFile(Source + folder.name, granule);
                    }
                }
                const std::string name =
                    std::string(engine->key()) + (mosaic ? "-mosaic-" : "-granule-") + variant.name;
                // MRT's runs read no granule, as in the Windows build, which has no GDAL.
                WriteCase(out / name, BaseRun(engine, mosaic, variant), fs,
                          engine != FindEngine("mrt") ? &reader : nullptr);
            }
        }
    }
}

// What only Windows refuses: names NTFS takes for one.
void RefusalCases(const std::filesystem::path& out) {
    MemoryFileSystem fs;
    InstallPrograms(fs);
    fs.addFile(Source + "week01", "caf\xc3\xa9.hdf");
    fs.addFile(Source + "week01", "CAF\xc3\x89.hdf");
    WriteCase(out / "refuse-ntfs-case-clash", BaseRun(FindEngine("mrt"), false, Variants()[0]), fs,
              nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: golden-windows OUT\n";
        return 2;
    }
    try {
        const std::filesystem::path out(argv[1]);
        EngineCases(out);
        RefusalCases(out);
    } catch (const std::exception& e) {
        std::cerr << "golden-windows: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
