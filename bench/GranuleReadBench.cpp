// Reading the layer table of one granule through GdalGranuleReader: a MOD13Q1-like tile of
// twelve layers that make-modis-tile's writer makes before anything is timed (4800 x 4800
// pixels, as real ones have, unless --tile-size=N says otherwise). Only metadata is read, so
// the time should not grow with the pixels; --tile-size=240 shows that.

#include "GranuleTree.h"
#include "ModisTileWriter.h"
#include "core/checks/GranuleChecks.h"
#include "core/plan/Plan.h"
#include "granule/GdalGranuleReader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace quarvel::bench {

namespace {

constexpr std::size_t LayerCount = 12;

void ReadLayers(benchmark::State& state, const std::string& path) {
    const GdalGranuleReader reader;
    for (auto _ : state) {
        GranuleInfo info = reader.read(path);
        if (info.layers.size() != LayerCount) {
            state.SkipWithError("the tile does not read back with twelve layers");
            break;
        }
        benchmark::DoNotOptimize(info);
    }
}

// The checks a run makes before writing: every granule of one folder read for its layers
// and grids, as CheckGranules reads them.
void CheckFolder(benchmark::State& state, const std::string& source, const FolderPlan& folder) {
    const GdalGranuleReader reader;
    Plan plan;
    plan.sourceFolder = source;
    plan.folders.push_back(folder);
    RunSettings settings;
    settings.bandPattern = "1 1 1 1 1 1 1 1 1 1 1 1";
    for (auto _ : state) {
        GranuleCheck check = CheckGranules(settings, plan, reader, "/");
        if (!check.warnings.empty()) {
            state.SkipWithError(check.warnings.front().c_str());
            break;
        }
        benchmark::DoNotOptimize(check);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(folder.granules.size()));
}

// The same 1,000 granules read on `threads` threads, each taking every threads-th, to see
// whether GDAL's HDF4 driver lets reads overlap.
void ReadOnThreads(benchmark::State& state, const std::string& source, const FolderPlan& folder) {
    const GdalGranuleReader reader;
    const auto threads = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                for (std::size_t i = t; i < folder.granules.size(); i += threads) {
                    benchmark::DoNotOptimize(
                        reader.read(source + folder.name + "/" + folder.granules[i]));
                }
            });
        }
        for (std::thread& thread : pool) {
            thread.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(folder.granules.size()));
}

int Run(int argc, char** argv) {
    std::size_t size = 4800;
    std::vector<char*> args = {argv[0]};
    const std::string sizeOption = "--tile-size=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(sizeOption, 0) == 0) {
            size = std::stoul(arg.substr(sizeOption.size()));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());

    const TemporaryFolder folder("quarvel-granule-bench-");
    const std::string path =
        (folder.path() / "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf").string();
    fixtures::TileRequest request;
    request.kind = fixtures::TileKind::Mod13q1;
    request.h = 20;
    request.v = 3;
    request.size = size;
    fixtures::WriteModisTile(path, request);

    const std::string name = "ReadLayers/MOD13Q1/" + std::to_string(size) + "x" +
                             std::to_string(size) + "x" + std::to_string(LayerCount);
    benchmark::RegisterBenchmark(name.c_str(), ReadLayers, path)->Unit(benchmark::kMicrosecond);

    // A folder of 1,000 names of the tile (hard links, so the disk holds it once).
    FolderPlan checked;
    checked.name = "2009-001";
    checked.path = (folder.path() / checked.name).string();
    std::filesystem::create_directories(checked.path);
    for (int i = 0; i < 1000; ++i) {
        const std::string copy =
            "MOD13Q1.A2009001.h20v03.005." + std::to_string(1000000 + i) + ".hdf";
        std::filesystem::create_hard_link(path, folder.path() / checked.name / copy);
        checked.granules.push_back(copy);
    }
    const std::string checkName = "CheckGranules/MOD13Q1/" + std::to_string(size) + "/1000";
    benchmark::RegisterBenchmark(checkName.c_str(), CheckFolder, folder.path().string() + "/",
                                 checked)
        ->Unit(benchmark::kMillisecond);
    const std::string threadsName = "ReadOnThreads/MOD13Q1/" + std::to_string(size) + "/1000";
    benchmark::RegisterBenchmark(threadsName.c_str(), ReadOnThreads, folder.path().string() + "/",
                                 checked)
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace

} // namespace quarvel::bench

int main(int argc, char** argv) {
    try {
        return quarvel::bench::Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "quarvel_granule_bench: " << error.what() << "\n";
        return 1;
    }
}
