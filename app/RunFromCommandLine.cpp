#include "app/RunFromCommandLine.h"

#include "core/BatchError.h"
#include "run/ConsoleProgress.h"
#include "run/Interrupt.h"
#include "run/RunText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace quarvel {

std::size_t ParseJobCount(const std::string& text) {
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    const unsigned long long count = digits ? std::strtoull(text.c_str(), nullptr, 10) : 0;
    if (!digits || count == 0 || errno == ERANGE || count > 100000) {
        throw UsageError("--jobs takes a whole number from 1 to 100000, not \"" + text + "\"");
    }
    return static_cast<std::size_t>(count);
}

double ParseJobTimeout(const std::string& text) {
    char* end = nullptr;
    const double seconds = text.empty() ? 0 : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        throw UsageError("--job-timeout takes a number of seconds above 0, not \"" + text + "\"");
    }
    return seconds;
}

void CheckRunOptions(const CommandLineOptions& options) {
    if (options.run) {
        return;
    }
    const char* given = options.jobs         ? "--jobs"
                        : options.jobTimeout ? "--job-timeout"
                        : options.quiet      ? "--quiet"
                                             : nullptr;
    if (given != nullptr) {
        throw UsageError(std::string(given) + " goes with --run");
    }
}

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
        const bool gdal = settings.engine == Engine::Gdal;
        for (const std::string& program : written.missingPrograms) {
            err << "quarvel-batch: " << EngineProgramsOwner(settings.engine) << " program "
                << program
                << (gdal ? " is not there (--gdal names the folder of GDAL's programs; without "
                           "it they are looked for on PATH)\n"
                         : " is not there (--mrt names the folder of MRT's programs)\n");
        }
        err << "quarvel-batch: no job was run\n";
        return ExitFailed;
    }
    const RunOptions run = RunOptionsFor({options.jobs, options.overwrite, options.jobTimeout});
    const ProgressStyle style = options.quiet ? ProgressStyle::Quiet
                                : &out == &std::cout && StandardOutputIsTerminal()
                                    ? ProgressStyle::StatusLine
                                    : ProgressStyle::JobLines;
    ConsoleProgress progress(out, plan, style);
    const InterruptWatch interrupt;
    RunEnd end;
    try {
        end = RunWrittenJobs(plan, fs, run, progress, interrupt.requested(), written.lock);
    } catch (const BatchError& e) {
        progress.finish();
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    progress.finish();
    out << SummaryText(plan, end.report, fs, run.separator) << end.scriptNote << std::flush;
    if (end.report.cancelled) {
        return ExitInterrupted;
    }
    return end.report.progress.failed > 0 ? ExitJobsFailed : ExitDone;
}

} // namespace quarvel
