#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::bench {

// The console output, then a table that sets each generation beside its two floors.
// Benchmarks are named "generation/MODE/SIZE", "floor/MODE/SIZE" and
// "listing-floor/MODE/SIZE" and count "files/s"; with repetitions the median stands for each.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `rows` ("MODE/SIZE") in the order the table lists them.
    explicit RatioReporter(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Figures {
        std::vector<double> rates; // files/s of each repetition
        double medianRate = 0;     // from the median aggregate, when reported
        double files = 0;
    };

    double Rate(const std::string& name) const;

    std::map<std::string, Figures> figures_;
    std::vector<std::string> rows_;
};

} // namespace quarvel::bench
