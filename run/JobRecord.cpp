/*
 * Decides whether a job's earlier work still stands, by a small text file per job in the plan's
 * run folder. The job's steps, planned file texts and input stamps are hashed to a fingerprint;
 * WriteRecord stores it with the outputs' stamps, and RecordMatches and NotDoneBecause compute it
 * afresh and compare. Writer and reader build the body with the same function, so a change to its
 * layout makes stored records stop matching and their jobs count as not done. The record, log and
 * stopped mark of a job share one hashed name.
 */
#include "run/JobRecord.h"

#include "core/output/ReplacingFile.h"
#include "run/JobRunner.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace quarvel {

namespace {

// Version 1 names no outputs: the cluster's job lines still write it, and older runs did.
constexpr const char* RecordHeader = "quarvel job record 1";
constexpr const char* OutputsRecordHeader = "quarvel job record 2";
constexpr const char* OutputWord = "output ";

// FNV-1a over the text: a record only has to notice a change, not withstand an adversary.
std::string Hash(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // Without the cast a byte above 0x7f would be sign-extended where char is signed, and the
        // same text would hash differently between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // Sixteen hex digits, zero-padded, and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace

std::string RunFolderOf(const Plan& plan, const std::string& separator) {
    return plan.sourceFolder + RunFolderName + separator;
}

// Names the job by what it is, not by what it runs on: steps and inputs stay out, so a job whose
// inputs changed still finds its old record, and the fingerprint in it then fails to match.
std::string JobKey(const Plan& plan, const Job& job) {
    const FolderPlan& folder = plan.folders.at(job.folder);
    // The null characters keep the parts apart: folder "ab" with label "c" would otherwise hash
    // like folder "a" with label "bc". They are added as chars because a "\0" literal would append
    // nothing.
    return Hash(std::string(plan.mosaic ? "mosaic" : "granule") + '\0' + folder.name + '\0' +
                job.label);
}

std::string RecordPathOf(const Plan& plan, const Job& job, const std::string& separator) {
    return RunFolderOf(plan, separator) + JobKey(plan, job) + ".done";
}

std::string JobLogPathOf(const Plan& plan, const Job& job, const std::string& separator) {
    return RunFolderOf(plan, separator) + JobKey(plan, job) + ".log";
}

std::string JobFingerprint(const Plan& plan, const Job& job,
                           const std::vector<std::optional<FileStamp>>& inputs) {
    std::string text;
    for (const Step& step : job.steps) {
        text += ProgramOf(step);
        for (const std::string& argument : ArgumentsOf(step)) {
            // A null before each argument makes the one argument "a b" differ from the two
            // arguments "a" and "b".
            text += '\0';
            text += argument;
        }
        text += '\n';
    }
    for (const PlannedFile& file : plan.jobFiles(job.id)) {
        text += file.text;
        text += '\n';
    }
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        text += job.inputs[i];
        // An input with no entry in `inputs` is treated like one whose stamp is empty: both add "
        // missing", so the fingerprint changes once the file appears.
        const std::optional<FileStamp>& stamp = i < inputs.size() ? inputs[i] : std::nullopt;
        text += stamp ? " " + std::to_string(stamp->size) + " " + std::to_string(stamp->modified)
                      : std::string(" missing");
        text += '\n';
    }
    return Hash(text);
}

std::vector<std::optional<FileStamp>> InputStamps(const Job& job, const FileSystem& fs) {
    std::vector<std::optional<FileStamp>> stamps;
    stamps.reserve(job.inputs.size());
    for (const std::string& input : job.inputs) {
        stamps.push_back(fs.stamp(input));
    }
    return stamps;
}

namespace {

std::string RecordBody(const Plan& plan, const Job& job, const std::string& fingerprint) {
    const FolderPlan& folder = plan.folders.at(job.folder);
    return "folder " + folder.name + "\njob " + job.label + "\nfingerprint " + fingerprint + "\n";
}

// A stored record that matches the job now, with the outputs it names (none for version 1).
std::optional<std::vector<RecordedOutput>> MatchingRecord(const Plan& plan, const Job& job,
                                                          const std::string& separator,
                                                          const FileSystem& fs) {
    const std::optional<std::string> stored = fs.read(RecordPathOf(plan, job, separator));
    if (!stored) {
        return std::nullopt;
    }
    const std::string body = RecordBody(plan, job, JobFingerprint(plan, job, InputStamps(job, fs)));
    const std::string first = std::string(RecordHeader) + "\n";
    // A version 1 record has to equal the expected text to the last byte. The empty list returned
    // here means a match without named outputs, unlike nullopt, which means no match.
    if (*stored == first + body) {
        return std::vector<RecordedOutput>{};
    }
    const std::string second = std::string(OutputsRecordHeader) + "\n" + body;
    if (stored->compare(0, second.size(), second) != 0) {
        return std::nullopt;
    }
    std::vector<RecordedOutput> outputs;
    std::istringstream lines(stored->substr(second.size()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(OutputWord, 0) != 0) {
            return std::nullopt;
        }
        std::istringstream fields(line.substr(std::strlen(OutputWord)));
        RecordedOutput output;
        // get() takes exactly one space, and getline the rest of the line, so names may hold
        // spaces: "output 2048 17 a b.tif" gives size 2048, modified 17 and name "a b.tif". One
        // line that does not parse rejects the whole record.
        if (!(fields >> output.stamp.size >> output.stamp.modified) || fields.get() != ' ' ||
            !std::getline(fields, output.name) || output.name.empty()) {
            return std::nullopt;
        }
        outputs.push_back(std::move(output));
    }
    // A version 2 record that names nothing is refused, which leaves an empty list to stand for
    // version 1 alone; NotDoneBecause relies on that.
    if (outputs.empty()) {
        return std::nullopt;
    }
    return outputs;
}

std::string InFolder(const Job& job, const std::string& name, const std::string& separator) {
    return job.workingFolder + separator + name;
}

} // namespace

std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint) {
    return std::string(RecordHeader) + "\n" + RecordBody(plan, job, fingerprint);
}

std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint,
                       const std::vector<RecordedOutput>& outputs) {
    std::string text = std::string(OutputsRecordHeader) + "\n" + RecordBody(plan, job, fingerprint);
    for (const RecordedOutput& output : outputs) {
        text += OutputWord + std::to_string(output.stamp.size) + " " +
                std::to_string(output.stamp.modified) + " " + output.name + "\n";
    }
    return text;
}

bool RecordMatches(const Plan& plan, const Job& job, const std::string& separator,
                   const FileSystem& fs) {
    return MatchingRecord(plan, job, separator, fs).has_value();
}

// Returns an empty string when the job is done, else the first reason found. The record is checked
// first, then the outputs the job requires, then the stamps of the recorded ones. With a version 1
// record and no finder, the matching fingerprint is the only evidence, and the outputs are not
// looked at.
std::string NotDoneBecause(const Plan& plan, const Job& job, const std::string& separator,
                           const FileSystem& fs, const OutputFinder* finder) {
    const std::optional<std::vector<RecordedOutput>> outputs =
        MatchingRecord(plan, job, separator, fs);
    if (!outputs) {
        return "no record matches what it runs on";
    }
    // Every output the job must make, by the rule the run checked it by: named in the
    // record, or for the cluster's record on disk now.
    std::vector<std::string> recorded;
    for (const RecordedOutput& output : *outputs) {
        recorded.push_back(output.name);
    }
    for (const RequiredOutput& required : RequiredOutputsOf(plan, job)) {
        if (!outputs->empty()) {
            const std::string shortfall =
                Shortfall(required, recorded, job.workingFolder, separator);
            if (!shortfall.empty()) {
                return "its record falls short: " + shortfall;
            }
        }
        if (outputs->empty() && finder != nullptr) {
            const std::vector<std::string> present =
                PresentOutputs(required, job.workingFolder, separator, fs, *finder);
            std::vector<std::string> found;
            const std::string shortfall =
                Shortfall(required, present, job.workingFolder, separator, &found);
            // The files found are tested before the shortfall is reported, so a broken TIFF is
            // named ahead of a missing output.
            for (const std::string& name : found) {
                const std::string problem = finder->tiffProblem(job.workingFolder, name);
                if (!problem.empty()) {
                    return InFolder(job, name, separator) + " is not a whole TIFF: " + problem;
                }
            }
            if (!shortfall.empty()) {
                return shortfall;
            }
        }
    }
    for (const RecordedOutput& output : *outputs) {
        const std::string path = InFolder(job, output.name, separator);
        const std::optional<FileStamp> now = fs.stamp(path);
        if (!now) {
            return path + " is gone";
        }
        // Any difference counts, an earlier time as much as a later one. A version 1 record names
        // no outputs, so this loop has nothing to compare for it.
        if (now->size != output.stamp.size || now->modified != output.stamp.modified) {
            return path + " changed since the job made it";
        }
    }
    return {};
}

void WriteRecord(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs,
                 const std::vector<RecordedOutput>& outputs) {
    const std::string fingerprint = JobFingerprint(plan, job, InputStamps(job, fs));
    // Read back as it was written: in UTF-8, whatever the system's code page. Only the
    // program reads it, so a link in its place is replaced like a file.
    ReplacingFile::Options options;
    options.encoding = TextEncoding::Bytes;
    options.target = ReplacingFile::Target::OwnFile;
    // No outputs means a version 1 text, since MatchingRecord would refuse a version 2 record
    // without output lines.
    ReplacingFile::Write(fs, RecordPathOf(plan, job, separator),
                         outputs.empty() ? RecordText(plan, job, fingerprint)
                                         : RecordText(plan, job, fingerprint, outputs),
                         options);
}

std::string StoppedMarkPathOf(const Plan& plan, const Job& job, const std::string& separator) {
    return RunFolderOf(plan, separator) + JobKey(plan, job) + ".stopped";
}

void MarkStopped(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs) {
    fs.write(StoppedMarkPathOf(plan, job, separator), "stopped by an interrupt\n",
             WriteMode::Create, TextEncoding::Bytes);
}

} // namespace quarvel
