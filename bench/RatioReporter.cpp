/*
 * Adds a closing table, one line per row name, to the library's usual console output. ReportRuns
 * can be called many times and only stores figures after passing the runs on; Finalize prints them
 * once they are all in. Rows without figures are left out.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace quarvel::bench {

namespace {

// These have to match the names of the counters the benchmarks set, letter for letter: one that is
// not found shows as 0.
const char* const Columns[] = {"files", "generation files/s",    "floor files/s",
                               "ratio", "listing floor files/s", "listing ratio"};

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        Counters counters;
        for (const char* column : Columns) {
            const auto it = run.counters.find(column);
            counters[column] = it == run.counters.end() ? 0 : it->second.value;
        }
        // function_name leaves out what the library appends to the full name, such as the
        // iteration count, so it can equal a string in rows_.
        const std::string& name = run.run_name.function_name;
        // Aggregates other than the median, such as the mean, are passed over.
        if (run.run_type == Run::RT_Iteration) {
            repetitions_[name].push_back(counters);
        } else if (run.aggregate_name == "median") {
            medians_[name] = counters;
        }
    }
}

void RatioReporter::Finalize() {
    std::ostream& out = GetOutputStream();
    // The columns and their gaps take 87 characters, which leaves room for longer names; snprintf
    // cuts a line at 199.
    char line[200];
    std::snprintf(line, sizeof line, "\n%-10s %-12s %7s %11s %11s %7s %15s %7s\n", "size", "mode",
                  "files", "generation", "floor", "ratio", "listing floor", "ratio");
    out << line;
    std::snprintf(line, sizeof line, "%-10s %-12s %7s %11s %11s %7s %15s %7s\n", "", "", "",
                  "files/s", "files/s", "", "files/s", "");
    out << line;
    for (const std::string& row : rows_) {
        // "mosaic/10x100" splits into mode "mosaic" and size "10x100".
        const std::size_t cut = row.find('/');
        const std::string mode = row.substr(0, cut);
        const std::string size = row.substr(cut + 1);
        Counters figures;
        // The library's own median comes first. Without one, each column gets the median of the
        // stored repetitions, which for a single repetition is its value.
        if (medians_.count(row) != 0) {
            figures = medians_.at(row);
        } else if (repetitions_.count(row) != 0) {
            for (const char* column : Columns) {
                std::vector<double> values;
                for (const Counters& counters : repetitions_.at(row)) {
                    values.push_back(counters.at(column));
                }
                figures[column] = Median(values);
            }
        } else {
            continue; // filtered out, or failed (the console says why)
        }
        std::snprintf(line, sizeof line, "%-10s %-12s %7.0f %11.0f %11.0f %7.3f %15.0f %7.3f\n",
                      size.c_str(), mode.c_str(), figures["files"], figures["generation files/s"],
                      figures["floor files/s"], figures["ratio"], figures["listing floor files/s"],
                      figures["listing ratio"]);
        out << line;
    }
    out.flush();
}

} // namespace quarvel::bench
