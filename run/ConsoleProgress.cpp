#include "run/ConsoleProgress.h"

#include "run/RunText.h"

namespace quarvel {

ConsoleProgress::ConsoleProgress(std::ostream& out, const Plan& plan, ProgressStyle style)
    : out_(out), plan_(plan), style_(style) {}

void ConsoleProgress::jobStarted(const Job&, const RunProgress& progress) {
    draw(progress, false);
}

void ConsoleProgress::jobFinished(const Job& job, const JobResult& result,
                                  const RunProgress& progress) {
    if (style_ == ProgressStyle::JobLines) {
        out_ << JobLine(plan_, job, result, progress) << "\n" << std::flush;
        return;
    }
    if (style_ == ProgressStyle::StatusLine && result.outcome == JobOutcome::Failed) {
        // A failure stays on the screen above the status line.
        out_ << "\r\x1b[K" << JobLine(plan_, job, result, progress) << "\n";
        draw(progress, true);
        return;
    }
    draw(progress, false);
}

void ConsoleProgress::tick(const RunProgress& progress) {
    draw(progress, true);
}

void ConsoleProgress::draw(const RunProgress& progress, bool force) {
    if (style_ != ProgressStyle::StatusLine) {
        return;
    }
    // Redrawn at most a few times a second: a fast run would spend its time writing.
    if (!force && lastDrawn_ >= 0 && progress.elapsed - lastDrawn_ < 0.2) {
        return;
    }
    lastDrawn_ = progress.elapsed;
    out_ << "\r\x1b[K" << StatusText(progress) << std::flush;
    drawn_ = true;
}

void ConsoleProgress::finish() {
    if (drawn_) {
        out_ << "\r\x1b[K" << std::flush;
    }
}

} // namespace quarvel
