#pragma once

#include "FileSystem.h"

#include <string>
#include <vector>

namespace quarvel::bench {

// A listing of a folder's entries, or a write of `text` into the file `path`.
struct RecordedCall {
    enum class Kind { List, Write };
    Kind kind;
    std::string path;
    std::string text;
    WriteMode mode;
};

// Passes everything on to `disk` and keeps every listing and write, in order, so that the
// same calls can be made again without the run.
class RecordingFileSystem : public FileSystem {
public:
    explicit RecordingFileSystem(FileSystem& disk) : disk_(disk) {}

    const std::vector<RecordedCall>& calls() const { return calls_; }

    std::vector<std::string> subfolders(const std::string& folder) override {
        calls_.push_back({RecordedCall::Kind::List, folder, {}, WriteMode::Create});
        return disk_.subfolders(folder);
    }
    std::vector<std::string> files(const std::string& folder) override {
        calls_.push_back({RecordedCall::Kind::List, folder, {}, WriteMode::Create});
        return disk_.files(folder);
    }
    void write(const std::string& path, const std::string& text, WriteMode mode) override {
        disk_.write(path, text, mode);
        calls_.push_back({RecordedCall::Kind::Write, path, text, mode});
    }
    bool fileExists(const std::string& path) const override { return disk_.fileExists(path); }
    void makeExecutable(const std::string& path) override { disk_.makeExecutable(path); }
    bool canEncode(const std::string& text) const override { return disk_.canEncode(text); }

private:
    FileSystem& disk_;
    std::vector<RecordedCall> calls_;
};

} // namespace quarvel::bench
