/*
 * Turns a plan into the shell files that run it on a SLURM cluster. WriteSlurmFiles drives the
 * writing, and the functions that return script text only build strings. On the cluster the
 * submission script counts the lines of the job list and submits arrays, each task of which picks
 * one line by its number; the cleanup job waits for them. These files therefore share one rule,
 * one job per line: a line end inside a job's command would shift the jobs of all later tasks.
 */
#include "cluster/SlurmWriter.h"

#include "core/BatchError.h"
#include "core/checks/Preflight.h"
#include "core/output/ReplacingFile.h"
#include "core/plan/PlanWriter.h"
#include "core/plan/Stacks.h"
#include "core/script/Quoting.h"
#include "core/script/ScriptWriter.h"
#include "core/script/ShellScriptWriter.h"
#include "core/target/OutputNames.h"
#include "core/text/Text.h"
#include "run/JobRecord.h"

#include <tuple>

namespace quarvel {

namespace {

// The cluster's nodes are POSIX systems.
const std::string& Slash = Target::Posix().separator;

std::string Word(const std::string& path) {
    return ShellScriptWriter::argument(path);
}

// A text that is data, not a path: one shell word, never given a "./".
std::string DataWord(const std::string& text) {
    return ShellQuoted(text);
}

// A folder to cd into: a relative one gets "./", so that CDPATH never chooses it.
std::string FolderWord(const std::string& folder) {
    // An empty folder stands for the current one. "out" becomes "./out", while "/data", "../out"
    // and ".." stay as they are; "..data" is an ordinary name and becomes "./..data".
    if (folder.empty()) {
        return "'.'";
    }
    const bool anchored = folder[0] == '/' || folder.rfind("./", 0) == 0 ||
                          folder.rfind("../", 0) == 0 || folder == "." || folder == "..";
    return Word(anchored ? folder : "./" + folder);
}

// An empty option leaves its line out, so the cluster's own default holds. Values go in unquoted,
// which is why CheckClusterOptions must have passed them. The lines have to stand above the
// script's first command, since sbatch stops looking for them there.
std::string SbatchLines(const ClusterOptions& options, const std::string& jobName) {
    std::string lines = "#SBATCH --job-name=" + jobName + "\n";
    if (!options.partition.empty()) {
        lines += "#SBATCH --partition=" + options.partition + "\n";
    }
    if (!options.time.empty()) {
        lines += "#SBATCH --time=" + options.time + "\n";
    }
    if (!options.memory.empty()) {
        lines += "#SBATCH --mem=" + options.memory + "\n";
    }
    return lines;
}

// The lines of `text`, which ends with a line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The line ends are dropped: "a\nb\n" gives "a" and "b", with no empty text after the last
    // line end.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

void WriteReplacing(FileSystem& fs, const std::string& path, const std::string& text,
                    bool executable) {
    ReplacingFile::Options options;
    options.executable = executable;
    ReplacingFile::Write(fs, path, text, options);
}

} // namespace

std::string JobListName(bool mosaic) {
    return mosaic ? "!process-modis-mosaics.jobs" : "!process-modis.jobs";
}

// Every part is joined with "&&", so a step that fails ends the line before the new record is
// written.
std::string JobListLine(const Plan& plan, const Job& job, const std::string& recordText) {
    const ShellScriptWriter shell;
    const std::string log = JobLogPathOf(plan, job, Slash);
    std::string line = "cd " + FolderWord(job.workingFolder) +
                       " && export MRTDATADIR=" + Word(DataFolderOf(plan, Target::Posix().host));
    for (const Step& step : job.steps) {
        line += " && ";
        // Each kind of step gets the job's log in its own way. Commands append with ">>", so that
        // several commands of one job share the log, and "2>&1" follows the redirection so that
        // error output lands there too. A Remove writes nothing to it.
        line += std::visit(
            Overloaded{
                [&](const Resample& s) { return shell.resample(s.program, s.parameterFile, log); },
                [&](const Mosaic& s) {
                    return shell.mosaic(s.program, s.list, s.subset, s.output) + " -g " + Word(log);
                },
                // GDAL's programs keep no log of their own: their output goes to the job's.
                [&](const Command&) { return shell.step(step) + " >> " + Word(log) + " 2>&1"; },
                [&](const Remove&) { return shell.step(step); },
            },
            step);
    }
    const std::string record = RecordPathOf(plan, job, Slash);
    // The record is written under a temporary name and then moved, so a task killed while writing
    // leaves no half record under the final name.
    const std::string temporary = record + TemporarySuffix;
    // printf repeats its format for each argument, which lets a record of several lines travel on
    // one line of the list: the record "a\nb\n" is passed as the two words a and b and comes out
    // as two lines again.
    line += " && printf '%s\\n'";
    for (const std::string& recordLine : Lines(recordText)) {
        line += " " + DataWord(recordLine);
    }
    return line + " > " + Word(temporary) + " && mv -f " + Word(temporary) + " " + Word(record);
}

std::string ArrayScriptText(const Plan& plan, const ClusterOptions& options) {
    const std::string list = Word(plan.sourceFolder + JobListName(plan.mosaic));
    return "#!/bin/sh\n"
           "# " +
           ScriptHeaderText("SLURM array job") + "\n" + SbatchLines(options, "quarvel") +
           "# Task N runs line N + 1 of the job list, counted after the offset !submit.sh\n"
           "# hands each array as its first argument.\n"
           "line=$(( ${1:-0} + ${SLURM_ARRAY_TASK_ID:?submit this with !submit.sh} + 1 ))\n"
           "job=$(sed -n \"${line}p\" " +
           list +
           ")\n"
           "if [ -z \"$job\" ]; then\n"
           "    echo \"The job list has no line $line: \"" +
           list +
           " >&2\n"
           "    exit 1\n"
           "fi\n"
           "exec sh -c \"$job\"\n";
}

std::string CleanupScriptText(const Plan& plan, const ClusterOptions& options) {
    const ShellScriptWriter shell;
    std::string text = "#!/bin/sh\n# " + ScriptHeaderText("SLURM cleanup job") + "\n" +
                       SbatchLines(options, "quarvel-cleanup");
    std::vector<Step> scratch;
    for (std::size_t index = 0; index < plan.folders.size(); ++index) {
        const std::vector<Step>& cleanup = CleanupOf(plan, index, scratch);
        if (cleanup.empty()) {
            continue;
        }
        // Without the exit, a failed cd would let the removals below act in whatever folder the
        // shell was in. A cleanup step that fails does not stop the script.
        text += "cd " + FolderWord(plan.folders[index].path) + " || exit 1\n";
        for (const Step& step : cleanup) {
            text += shell.step(step) + "\n";
        }
    }
    // The stacks of dates, once every task has made its outputs.
    for (const Step& step : StackSteps(plan)) {
        // A stack that fails ends the job with an error, unlike a cleanup step.
        text += shell.step(step) + " || exit 1\n";
    }
    return text;
}

// The ids of the arrays gather in one dependency, such as "afterok:12:13". When the list is empty
// the dependency is cleared, its option vanishes and the cleanup is submitted alone, without the
// array script being named. If an array is refused, the script stops there: arrays already
// submitted stay, and no cleanup is submitted. With "--kill-on-invalid-dep=yes" a failed task
// cancels the cleanup, which would otherwise wait on a dependency that can no longer be met.
std::string SubmitScriptText(const Plan& plan, const ClusterOptions& options) {
    // A limit of 4 turns the range into "0-99%4". It is added to each array, so it bounds the
    // running tasks of one array, not of all together.
    const std::string throttle = options.maxRunning.empty() ? "" : "%" + options.maxRunning;
    // MaxArraySize is one above the highest index allowed, so an array of `max` tasks runs from 0
    // to max - 1. With 2500 jobs and a maximum of 1001, the offsets are 0, 1001 and 2002 and the
    // arrays hold 1001, 1001 and 498 tasks. 1001 is also used when scontrol gives no usable
    // number. The "%%;*" cuts off the cluster name that "--parsable" can add after the id.
    return "#!/bin/sh\n"
           "# " +
           ScriptHeaderText("SLURM submission script") +
           "\n"
           "# Submits the job list as SLURM array jobs, as many as the cluster's MaxArraySize\n"
           "# needs, then the cleanup, which runs only once every task of every array succeeded.\n"
           "cd " +
           FolderWord(plan.sourceFolder) +
           " || exit 1\n"
           "if ! command -v sbatch >/dev/null 2>&1; then\n"
           "    echo '!submit.sh: sbatch was not found: submit from a machine of the SLURM "
           "cluster' >&2\n"
           "    exit 1\n"
           "fi\n"
           "jobs=$(wc -l < " +
           Word(JobListName(plan.mosaic)) +
           ") || exit 1\n"
           "max=$(scontrol show config 2>/dev/null |\n"
           "    sed -n 's/^MaxArraySize *= *\\([0-9][0-9]*\\).*/\\1/p')\n"
           "case $max in '' | 0 | *[!0-9]*) max=1001 ;; esac\n"
           "dependency=afterok\n"
           "offset=0\n"
           "while [ \"$offset\" -lt \"$jobs\" ]; do\n"
           "    count=$((jobs - offset))\n"
           "    [ \"$count\" -le \"$max\" ] || count=$max\n"
           "    last=$((offset + count))\n"
           "    id=$(sbatch --parsable --array=\"0-$((count - 1))" +
           throttle +
           "\" --output='.quarvel/slurm-%A_%a.out' \\\n"
           "        " +
           Word(ArrayScriptName) +
           " \"$offset\") || {\n"
           "        echo \"!submit.sh: sbatch refused the array of jobs $((offset + 1)) to $last\" "
           ">&2\n"
           "        exit 1\n"
           "    }\n"
           "    id=${id%%;*}\n"
           "    echo \"array $id: jobs $((offset + 1)) to $last\"\n"
           "    dependency=$dependency:$id\n"
           "    offset=$last\n"
           "done\n"
           "if [ \"$jobs\" -eq 0 ]; then\n"
           "    echo 'No job is left to run; the cleanup runs alone'\n"
           "    dependency=\n"
           "fi\n"
           "id=$(sbatch --parsable ${dependency:+--dependency=$dependency} "
           "--kill-on-invalid-dep=yes \\\n"
           "    --output='.quarvel/slurm-%j-cleanup.out' " +
           Word(CleanupScriptName) +
           ") || {\n"
           "    echo '!submit.sh: sbatch refused the cleanup job' >&2\n"
           "    exit 1\n"
           "}\n"
           "echo \"cleanup ${id%%;*}\"\n";
}

std::string ClusterOptionProblem(const std::string& name, const std::string& value,
                                 ClusterValue kind) {
    if (value.find_first_of(" \t") != std::string::npos ||
        FindControlCharacter(value) != std::string::npos) {
        return name +
               " holds a blank or a control character, which would split the line "
               "sbatch reads it from: " +
               Shown(value);
    }
    // An empty count passes and means no limit. The text is judged by its characters and never
    // converted, so a long number cannot overflow; "0" and "000" are refused, "010" is accepted.
    if (kind == ClusterValue::TaskCount && !value.empty()) {
        const bool digits = value.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || value.find_first_not_of('0') == std::string::npos) {
            return name + " takes a whole number of tasks above 0, not " + Shown(value);
        }
    }
    return {};
}

void CheckClusterOptions(const ClusterOptions& options) {
    // The order here decides which problem is reported when several options have one.
    const std::tuple<const char*, const std::string*, ClusterValue> named[] = {
        {"--slurm-partition", &options.partition, ClusterValue::Text},
        {"--slurm-time", &options.time, ClusterValue::Text},
        {"--slurm-mem", &options.memory, ClusterValue::Text},
        {"--slurm-max-running", &options.maxRunning, ClusterValue::TaskCount},
    };
    for (const auto& [name, value, kind] : named) {
        const std::string problem = ClusterOptionProblem(name, *value, kind);
        if (!problem.empty()) {
            throw BatchError(problem, *value);
        }
    }
}

std::size_t WriteJobList(const Plan& plan, bool overwrite, FileSystem& fs) {
    ReplacingFile::Options options;
    options.inPieces = true;
    ReplacingFile list(fs, plan.sourceFolder + JobListName(plan.mosaic), options);
    std::size_t listed = 0;
    for (std::size_t id = 0; id < plan.jobs.size(); ++id) {
        const Job job = plan.job(id);
        // The input stamps are taken now, not when the task runs, because the line carries the
        // finished text of the record.
        const std::string record =
            RecordText(plan, job, JobFingerprint(plan, job, InputStamps(job, fs)));
        // A record of the runner's also names its outputs: they must be as it says.
        if (!overwrite && NotDoneBecause(plan, job, Slash, fs, nullptr).empty()) {
            continue;
        }
        list.piece() += JobListLine(plan, job, record);
        // The submission script counts jobs with "wc -l", which counts line ends, so the last job
        // needs one too.
        list.piece() += '\n';
        ++listed;
        list.written();
    }
    // Reached only after the whole plan was gone through; an exception above leaves the list
    // uncommitted.
    list.commit();
    return listed;
}

std::size_t WriteSlurmFiles(const Plan& plan, const ClusterOptions& options, bool overwrite,
                            FileSystem& fs, std::vector<std::string>& warnings) {
    // Comes before any writing, so a bad option leaves the disk as it was.
    CheckClusterOptions(options);
    // Stands outside the try because the note added below says that every folder's files were
    // written, which would not hold if this call failed.
    std::size_t written = WriteFolderFiles(plan, Target::Posix(), fs);
    std::size_t listed = 0;
    try {
        // The lines of the job list do not create the folder their logs and records go into, so it
        // has to be there before they run.
        fs.makeFolder(RunFolderOf(plan, Slash));
        listed = WriteJobList(plan, overwrite, fs);
        // The name is added without a separator, so sourceFolder must be empty or end in one.
        const std::string array = plan.sourceFolder + ArrayScriptName;
        if (listed == 0) {
            fs.remove(array);
        } else {
            WriteReplacing(fs, array, ArrayScriptText(plan, options), false);
            ++written;
        }
        WriteReplacing(fs, plan.sourceFolder + CleanupScriptName, CleanupScriptText(plan, options),
                       false);
        // Only this file is started directly and needs to be executable; the array and cleanup
        // scripts are handed to sbatch.
        WriteReplacing(fs, plan.scriptPath, SubmitScriptText(plan, options), true);
    } catch (const BatchError& error) {
        throw error.withNote("The lists and parameter files of every folder were written; the "
                             "cluster's files may be those of an earlier run.");
    }
    // The job list, the cleanup job and the submission script; the array job was counted where it
    // was written. With 10 folder files and a list that is not empty, the result is 14.
    written += 3;
    // Tested first, because a plan without jobs also lists none and would get the other warning.
    if (plan.jobs.empty()) {
        warnings.push_back("The plan has no jobs: no array job was written");
    } else if (listed == 0) {
        warnings.push_back("Every job is done already (its record matches): no array job was "
                           "written; --overwrite (\"Overwrite existing files\") runs them all "
                           "again");
    }
    return written;
}

} // namespace quarvel
