#include "app/RunFromCommandLine.h"

#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/PlanWriter.h"
#include "core/ScriptWriter.h"
#include "run/ConsoleProgress.h"
#include "run/Interrupt.h"
#include "run/JobRunner.h"
#include "run/RunText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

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

int RunPlannedJobs(const Plan& plan, const RunSettings& settings, const CommandLineOptions& options,
                   FileSystem& fs, std::ostream& out, std::ostream& err) {
    if (settings.scriptType != NativeScriptType) {
        err << "quarvel-batch: --run runs the jobs on this system, whose script is "
            << MakeScriptWriter(NativeScriptType)->scriptName(plan.mosaic)
            << "; the plan was written for another (--script); no job was run\n";
        return ExitFailed;
    }
    const std::unique_ptr<ProcessLauncher> launcher = MakeSystemLauncher();
    const std::vector<std::string> missing = MissingPrograms(plan, *launcher);
    if (!missing.empty()) {
        const bool gdal = settings.engine->key() == "gdal";
        for (const std::string& program : missing) {
            err << "quarvel-batch: " << (gdal ? "GDAL's" : "MRT's") << " program " << program
                << (gdal ? " is not there (--gdal names the folder of GDAL's programs; without "
                           "it they are looked for on PATH)\n"
                         : " is not there (--mrt names the folder of MRT's programs)\n");
        }
        err << "quarvel-batch: no job was run\n";
        return ExitFailed;
    }
    const std::unique_ptr<ScriptWriter> writer = MakeScriptWriter(settings.scriptType);
    RunOptions run;
    run.jobs = options.jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
    run.overwrite = options.overwrite;
    run.jobTimeout = options.jobTimeout;
    run.separator = writer->separator();
    run.host = writer->host();
    const std::unique_ptr<OutputFinder> outputs = MakeDiskOutputFinder();
    run.outputs = outputs.get();

    const ProgressStyle style = options.quiet ? ProgressStyle::Quiet
                                : &out == &std::cout && StandardOutputIsTerminal()
                                    ? ProgressStyle::StatusLine
                                    : ProgressStyle::JobLines;
    ConsoleProgress progress(out, plan, style);
    const InterruptWatch interrupt;
    RunReport report;
    std::string scriptNote;
    try {
        const std::unique_ptr<FolderLock> lock = fs.lockFolder(plan.sourceFolder);
        report = RunJobs(plan, fs, *launcher, run, progress, interrupt.requested());
        scriptNote = SettleScriptAfterRun(plan, fs);
    } catch (const BatchError& e) {
        progress.finish();
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    progress.finish();
    out << SummaryText(plan, report, fs, run.separator) << scriptNote << std::flush;
    if (report.cancelled) {
        return ExitInterrupted;
    }
    return report.progress.failed > 0 ? ExitJobsFailed : ExitDone;
}

} // namespace quarvel
