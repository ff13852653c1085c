#pragma once

#include "FileSystem.h"

#include <string>
#include <vector>

namespace quarvel::bench {

struct RecordedWrite {
    std::string path;
    std::string text;
    WriteMode mode;
};

// Passes everything on to `disk` and keeps every write, in order, so that the same bytes can
// be written again without the run.
class RecordingFileSystem : public FileSystem {
public:
    explicit RecordingFileSystem(FileSystem& disk) : disk_(disk) {}

    const std::vector<RecordedWrite>& writes() const { return writes_; }

    std::vector<std::string> subfolders(const std::string& folder) override {
        return disk_.subfolders(folder);
    }
    std::vector<std::string> files(const std::string& folder) override {
        return disk_.files(folder);
    }
    void write(const std::string& path, const std::string& text, WriteMode mode) override {
        disk_.write(path, text, mode);
        writes_.push_back({path, text, mode});
    }
    bool fileExists(const std::string& path) const override { return disk_.fileExists(path); }
    void makeExecutable(const std::string& path) override { disk_.makeExecutable(path); }
    bool canEncode(const std::string& text) const override { return disk_.canEncode(text); }

private:
    FileSystem& disk_;
    std::vector<RecordedWrite> writes_;
};

} // namespace quarvel::bench
