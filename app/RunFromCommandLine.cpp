#include "app/RunFromCommandLine.h"

#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/PlanWriter.h"
#include "core/ScriptWriter.h"
#include "run/ConsoleProgress.h"
#include "run/Interrupt.h"
#include "run/JobRunner.h"
#include "run/RunText.h"

#include <iostream>
#include <thread>

namespace quarvel {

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
        const bool gdal = settings.engine == Engine::Gdal;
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
    run.jobs =
        options.wholeNumber("--jobs").value_or(std::max(1u, std::thread::hardware_concurrency()));
    run.overwrite = options.given("--overwrite");
    run.jobTimeout = options.number("--job-timeout");
    run.separator = writer->separator();
    run.host = writer->host();
    const std::unique_ptr<OutputFinder> outputs = MakeDiskOutputFinder();
    run.outputs = outputs.get();

    const ProgressStyle style = options.given("--quiet") ? ProgressStyle::Quiet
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
