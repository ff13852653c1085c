#pragma once

#include "core/plan/Plan.h"
#include "run/JobRunner.h"

#include <ostream>

namespace quarvel {

enum class ProgressStyle {
    StatusLine, // one line redrawn in place, for a terminal
    JobLines,   // one line per finished job, for a log or a pipe
    Quiet,      // nothing: only the summary is shown
};

// Shows a run's progress on a stream.
class ConsoleProgress : public RunObserver {
public:
    ConsoleProgress(std::ostream& out, const Plan& plan, ProgressStyle style);

    void jobStarted(const Job& job, const RunProgress& progress) override;
    void jobFinished(const Job& job, const JobResult& result, const RunProgress& progress) override;
    void tick(const RunProgress& progress) override;

    // Clears the status line before the summary.
    void finish();

private:
    void draw(const RunProgress& progress, bool force);

    std::ostream& out_;
    const Plan& plan_;
    ProgressStyle style_;
    double lastDrawn_ = -1;
    bool drawn_ = false;
};

} // namespace quarvel
