#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::bench {

// The console output, then one table of every scenario ("MODE/SIZE"): generation, floor and
// listing floor in files per second, and generation's time over each floor's. With
// repetitions the median of the repetitions stands for each figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `rows` in the order the table lists them.
    explicit RatioReporter(std::vector<std::string> rows) : rows_(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    using Counters = std::map<std::string, double>;

    std::map<std::string, std::vector<Counters>> repetitions_;
    std::map<std::string, Counters> medians_;
    std::vector<std::string> rows_;
};

} // namespace quarvel::bench
