// Whole Create Batch runs on a tree of granules on disk, each beside its file-system floor:
// the same files written by bare open/write/close. Options of its own, besides Google
// Benchmark's: --sizes=FOLDERSxGRANULES,... and --files-per-repetition=N (runs per
// repetition are chosen so that each repetition writes about N files). Alone,
// `quarvel_bench --make-tree DIR FOLDERS GRANULES` builds such a tree for outside tools.

#include "FloorReplay.h"
#include "GranuleTree.h"
#include "RatioReporter.h"
#include "RecordingFileSystem.h"
#include "core/Defaults.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/CreateBatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quarvel::bench {

namespace {

// Twelve bands, as MOD13Q1 has; mosaic mode selects three of them.
constexpr std::size_t ProductBands = 12;
const char* const AllBands = "1 1 1 1 1 1 1 1 1 1 1 1";
const char* const ThreeBands = "1 1 0 0 0 0 0 0 0 0 0 1";

// By default, enough rounds per repetition that each kind of run writes at least this many
// files in it, and never fewer rounds than the minimum, whose median is worth reading.
constexpr std::size_t DefaultFilesPerRepetition = 40000;
constexpr std::size_t MinimumRounds = 7;

struct TreeSize {
    std::size_t folders;
    std::size_t granules;

    std::string name() const { return std::to_string(folders) + "x" + std::to_string(granules); }
};

// One tree of granules, a run's inputs for it, and what that run writes.
class Scenario {
public:
    Scenario(const std::filesystem::path& root, bool mosaic)
        : treeFolder_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (treeFolder_ < 0) {
            throw std::runtime_error("cannot open " + root.string());
        }
        inputs_ = InitialRunSettings();
        inputs_.mrtFolder = "C:\\MRT\\bin\\";
        inputs_.sourceFolder = SourceFolderText(root);
        inputs_.bandPattern = mosaic ? ThreeBands : AllBands;
        inputs_.pixelSize = "250";
        inputs_.projection = Projection::Albers;
        inputs_.mosaic = mosaic;
        inputs_.removeIntermediates = true;
        inputs_.productBandCount = ProductBands;

        DiskFileSystem disk;
        RecordingFileSystem recorder(disk);
        CreateBatch(inputs_, recorder);
        replay_ = std::make_unique<FloorReplay>(recorder.calls());

        // The floor must leave on disk exactly what the run leaves.
        replay_->Run(false);
        const std::string differing = replay_->FirstDifferingFile();
        if (!differing.empty()) {
            throw std::runtime_error("the floor does not write what the run writes: " + differing);
        }
        replay_->RemoveCreatedFiles();
    }

    const RunSettings& inputs() const { return inputs_; }
    ~Scenario() { ::close(treeFolder_); }
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    const FloorReplay& floor() const { return *replay_; }

    // Writes out what the last run left pending, untimed, so that no run pays for the one
    // before it (ext4 commits its journal every few seconds, and a commit that lands inside
    // one run of a round and not the others made the ratios of a repetition swing by a
    // fifth). Only the tree's file system is synced.
    void quiesce() const { ::syncfs(treeFolder_); }

    benchmark::IterationCount roundsPerRepetition(std::size_t filesPerRepetition) const {
        return static_cast<benchmark::IterationCount>(std::max<std::size_t>(
            MinimumRounds, filesPerRepetition / std::max<std::size_t>(1, files())));
    }
    std::size_t files() const { return replay_->filesCreated(); }

private:
    RunSettings inputs_;
    std::unique_ptr<FloorReplay> replay_;
    int treeFolder_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

template <typename Step> double SecondsOf(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration is one round: a whole generation, its floor and its listing floor, one
// right after the other, so that all three meet the same moment of a shared, noisy machine;
// the ratios are the medians of the rounds' own ratios. Every round alternates which goes
// first. Every run creates its files anew, as a first run does: they are removed, untimed,
// after each run. (Truncating files left by an earlier run would time ext4 writing them out
// on close instead of the run; creating after a removal is faster than creating into fresh
// folders, which makes the floor a strict one.) The benchmark's own time is the generation's.
void Round(benchmark::State& state, const Scenario& scenario) {
    std::vector<double> generation;
    std::vector<double> floor;
    std::vector<double> listingFloor;
    std::vector<double> ratio;
    std::vector<double> listingRatio;
    bool generationFirst = true;
    scenario.quiesce();
    for (auto _ : state) {
        std::size_t filesWritten = 0;
        const auto generate = [&] {
            DiskFileSystem disk;
            filesWritten = CreateBatch(scenario.inputs(), disk).filesWritten;
        };
        const FloorReplay& replay = scenario.floor();
        double g = 0;
        double f = 0;
        double l = 0;
        if (generationFirst) {
            g = SecondsOf(generate);
            replay.RemoveCreatedFiles();
            scenario.quiesce();
        }
        f = SecondsOf([&] { replay.Run(false); });
        replay.RemoveCreatedFiles();
        scenario.quiesce();
        l = SecondsOf([&] { replay.Run(true); });
        replay.RemoveCreatedFiles();
        scenario.quiesce();
        if (!generationFirst) {
            g = SecondsOf(generate);
            replay.RemoveCreatedFiles();
            scenario.quiesce();
        }
        generationFirst = !generationFirst;
        if (filesWritten != scenario.files()) {
            state.SkipWithError("the run wrote another number of files than its floor");
            break;
        }
        state.SetIterationTime(g);
        generation.push_back(g);
        floor.push_back(f);
        listingFloor.push_back(l);
        ratio.push_back(g / f);
        listingRatio.push_back(g / l);
    }
    if (generation.empty()) {
        return;
    }
    const auto files = static_cast<double>(scenario.files());
    state.counters["files"] = files;
    state.counters["generation files/s"] = files / Median(generation);
    state.counters["floor files/s"] = files / Median(floor);
    state.counters["listing floor files/s"] = files / Median(listingFloor);
    state.counters["ratio"] = Median(ratio);
    state.counters["listing ratio"] = Median(listingRatio);
}

std::vector<TreeSize> ParseSizes(const std::string& text) {
    std::vector<TreeSize> sizes;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const std::size_t x = item.find('x');
        if (x == std::string::npos) {
            throw std::invalid_argument("a size reads FOLDERSxGRANULES, not " + item);
        }
        sizes.push_back({std::stoul(item.substr(0, x)), std::stoul(item.substr(x + 1))});
    }
    return sizes;
}

int MakeTree(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: quarvel_bench --make-tree DIR FOLDERS GRANULES\n";
        return 2;
    }
    MakeGranuleTree(argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
    return 0;
}

int RunBenchmarks(int argc, char** argv) {
    std::vector<char*> args = {argv[0]};
    std::string sizesText = "10x100,100x300,1000x30";
    std::size_t filesPerRepetition = DefaultFilesPerRepetition;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sizes=", 0) == 0) {
            sizesText = arg.substr(8);
        } else if (arg.rfind("--files-per-repetition=", 0) == 0) {
            filesPerRepetition = std::stoul(arg.substr(23));
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 2;
    }

    std::vector<std::unique_ptr<TemporaryFolder>> trees;
    std::vector<std::unique_ptr<Scenario>> scenarios;
    std::vector<std::string> rows;
    for (const TreeSize& size : ParseSizes(sizesText)) {
        trees.push_back(std::make_unique<TemporaryFolder>("quarvel-bench-"));
        const std::filesystem::path root = trees.back()->path() / "modis";
        MakeGranuleTree(root, size.folders, size.granules);
        for (const bool mosaic : {false, true}) {
            scenarios.push_back(std::make_unique<Scenario>(root, mosaic));
            const Scenario& scenario = *scenarios.back();
            const std::string suffix =
                std::string(mosaic ? "mosaic/" : "per-granule/") + size.name();
            rows.push_back(suffix);
            benchmark::RegisterBenchmark(
                suffix.c_str(), [&scenario](benchmark::State& state) { Round(state, scenario); })
                ->Iterations(scenario.roundsPerRepetition(filesPerRepetition))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }

    RatioReporter reporter(rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace

} // namespace quarvel::bench

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::string(argv[1]) == "--make-tree") {
            return quarvel::bench::MakeTree(argc, argv);
        }
        return quarvel::bench::RunBenchmarks(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "quarvel_bench: " << e.what() << "\n";
        return 1;
    }
}
