/*
 * Carries out a plan that is already written: it first refuses a plan for another system or one
 * with missing programs, then runs the jobs under a progress display and an interrupt watch, and
 * turns the outcome into an exit code. Refusals and errors go to `err`, progress and summary to
 * `out`.
 */
#include "app/RunFromCommandLine.h"

#include "core/BatchError.h"
#include "core/engine/Engine.h"
#include "core/engine/gdal/GdalEngine.h"
#include "run/ConsoleProgress.h"
#include "run/Interrupt.h"
#include "run/RunText.h"

#include <iostream>

namespace quarvel {

int RunPlannedJobs(WrittenRun& written, const RunSettings& settings,
                   const CommandLineOptions& options, FileSystem& fs, std::ostream& out,
                   std::ostream& err) {
    const Plan& plan = written.plan;
    if (!RunsOnThisSystem(settings)) {
        err << "quarvel-batch: --run runs the jobs on this system, whose script is "
            << ThisSystemsScriptName(plan.mosaic)
            << "; the plan was written for another (--script); no job was run\n";
        return ExitFailed;
    }
    if (!written.missingPrograms.empty()) {
        const bool gdal = IsGdalEngine(*settings.engine);
        // Names every missing program before giving up, so one attempt shows the whole list.
        for (const std::string& program : written.missingPrograms) {
            err << "quarvel-batch: " << EngineProgramsOwner(*settings.engine) << " program "
                << program
                << (gdal ? " is not there (--gdal names the folder of GDAL's programs; without "
                           "it they are looked for on PATH)\n"
                         : " is not there (--mrt names the folder of MRT's programs)\n");
        }
        err << "quarvel-batch: no job was run\n";
        return ExitFailed;
    }
    const RunOptions run =
        RunOptionsFor({options.wholeNumber("--jobs"), options.given("--overwrite"),
                       options.number("--job-timeout")});
    // --quiet wins over the rest. The status line needs `out` to be std::cout itself as well as a
    // terminal, so any other stream gets job lines.
    const ProgressStyle style = options.given("--quiet") ? ProgressStyle::Quiet
                                : &out == &std::cout && StandardOutputIsTerminal()
                                    ? ProgressStyle::StatusLine
                                    : ProgressStyle::JobLines;
    ConsoleProgress progress(out, plan, style);
    const InterruptWatch interrupt;
    RunEnd end;
    try {
        end = RunWrittenJobs(plan, fs, run, progress, interrupt.requested(), written.lock);
    } catch (const BatchError& e) {
        // The display is finished on this path too, before the error text is written.
        progress.finish();
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    progress.finish();
    out << SummaryText(plan, end.report, fs, run.separator) << end.scriptNote << std::flush;
    // Cancellation is tested before failures: a run interrupted after two failed jobs returns
    // ExitInterrupted, not ExitJobsFailed.
    if (end.report.cancelled) {
        return ExitInterrupted;
    }
    return end.report.progress.failed > 0 ? ExitJobsFailed : ExitDone;
}

} // namespace quarvel
