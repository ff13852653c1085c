#include "run/JobRecord.h"

#include <cstdint>
#include <cstdio>

namespace quarvel {

namespace {

constexpr const char* RecordHeader = "quarvel job record 1";

// FNV-1a over the text: a record only has to notice a change, not withstand an adversary.
std::string Hash(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

} // namespace

std::string RunFolderOf(const Plan& plan, const std::string& separator) {
    return plan.sourceFolder + RunFolderName + separator;
}

std::string JobKey(const Plan& plan, const Job& job) {
    const FolderPlan& folder = plan.folders.at(job.folder);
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
        text += step.program;
        for (const std::string& argument : step.arguments) {
            text += '\0';
            text += argument;
        }
        text += '\n';
    }
    for (const PlannedFile& file : plan.jobs.parameterFiles(job.id)) {
        text += file.text;
        text += '\n';
    }
    for (std::size_t i = 0; i < job.inputs.size(); ++i) {
        text += job.inputs[i];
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

std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint) {
    const FolderPlan& folder = plan.folders.at(job.folder);
    return std::string(RecordHeader) + "\nfolder " + folder.name + "\njob " + job.label +
           "\nfingerprint " + fingerprint + "\n";
}

bool RecordMatches(const Plan& plan, const Job& job, const std::string& separator,
                   const FileSystem& fs) {
    const std::optional<std::string> stored = fs.read(RecordPathOf(plan, job, separator));
    return stored &&
           *stored == RecordText(plan, job, JobFingerprint(plan, job, InputStamps(job, fs)));
}

void WriteRecord(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs) {
    const std::string path = RecordPathOf(plan, job, separator);
    const std::string temporary = path + ".partial";
    // Read back as it was written: in UTF-8, whatever the system's code page.
    fs.write(temporary, RecordText(plan, job, JobFingerprint(plan, job, InputStamps(job, fs))),
             WriteMode::Create, TextEncoding::Bytes);
    fs.rename(temporary, path);
}

} // namespace quarvel
