#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace quarvel::bench {

namespace {

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double CounterOf(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0 : it->second.value;
}

// How many times longer generation takes than its floor.
std::string RatioText(double floorRate, double generationRate) {
    if (floorRate <= 0 || generationRate <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", floorRate / generationRate);
    return text;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        Figures& figures = figures_[name];
        if (run.run_type == Run::RT_Iteration) {
            figures.rates.push_back(CounterOf(run, "files/s"));
            figures.files = CounterOf(run, "files");
        } else if (run.aggregate_name == "median") {
            figures.medianRate = CounterOf(run, "files/s");
            figures.files = CounterOf(run, "files");
        }
    }
}

double RatioReporter::Rate(const std::string& name) const {
    const auto it = figures_.find(name);
    if (it == figures_.end()) {
        return 0;
    }
    return it->second.medianRate > 0 ? it->second.medianRate : Median(it->second.rates);
}

void RatioReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    char line[160];
    std::snprintf(line, sizeof line, "\n%-10s %-12s %7s %11s %11s %7s %15s %7s\n", "size", "mode",
                  "files", "generation", "floor", "ratio", "listing floor", "ratio");
    out << line;
    std::snprintf(line, sizeof line, "%-10s %-12s %7s %11s %11s %7s %15s %7s\n", "", "", "",
                  "files/s", "files/s", "", "files/s", "");
    out << line;
    for (const std::string& row : rows_) {
        const std::size_t cut = row.find('/');
        const std::string mode = row.substr(0, cut);
        const std::string size = row.substr(cut + 1);
        const double generation = Rate("generation/" + row);
        const double floor = Rate("floor/" + row);
        const double listingFloor = Rate("listing-floor/" + row);
        const auto it = figures_.find("generation/" + row);
        const double files = it == figures_.end() ? 0 : it->second.files;
        std::snprintf(line, sizeof line, "%-10s %-12s %7.0f %11.0f %11.0f %7s %15.0f %7s\n",
                      size.c_str(), mode.c_str(), files, generation, floor,
                      RatioText(floor, generation).c_str(), listingFloor,
                      RatioText(listingFloor, generation).c_str());
        out << line;
    }
    out.flush();
}

} // namespace quarvel::bench
