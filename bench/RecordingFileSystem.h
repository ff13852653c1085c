/*
 * Stands between a caller and a real file system. Each call goes on to the wrapped FileSystem, and
 * listings, writes, renames and removals are also appended to one ordered log, which calls() hands
 * out for a replay from front to back. The other calls, among them makeFolder, makeExecutable and
 * lockFolder, are forwarded without an entry, so the log alone does not tell a replay which
 * folders to create.
 */
#pragma once

#include "core/disk/FileSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace quarvel::bench {

// A listing of a folder's entries, a write of `text` into the file `path`, the file `text`
// renamed to `path`, or the removal of the file `path`.
struct RecordedCall {
    enum class Kind { List, Write, Rename, Remove };
    Kind kind;
    std::string path;
    std::string text;
    // Carries meaning for a Write only; the other kinds fill it with Create.
    WriteMode mode;
};

// Passes everything on to `disk` and keeps every listing and write, in order, so that the
// same calls can be made again without the run.
class RecordingFileSystem : public FileSystem {
public:
    // Keeps a reference and does not own it, so `disk` must outlive this object.
    explicit RecordingFileSystem(FileSystem& disk) : disk_(disk) {}

    // Refers to the live log: a later recorded call can move its elements, so take references into
    // it only once the run is over.
    const std::vector<RecordedCall>& calls() const { return calls_; }

    std::vector<std::string> subfolders(const std::string& folder) override {
        // Recorded before the call is passed on, so a listing that throws still leaves its entry.
        // subfolders and files leave the same kind of entry.
        calls_.push_back({RecordedCall::Kind::List, folder, {}, WriteMode::Create});
        return disk_.subfolders(folder);
    }
    std::vector<std::string> files(const std::string& folder) override {
        calls_.push_back({RecordedCall::Kind::List, folder, {}, WriteMode::Create});
        return disk_.files(folder);
    }
    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding = TextEncoding::System) override {
        // The disk goes first here, and likewise in rename and remove: when it throws, nothing is
        // recorded, so the log holds only changes that went through.
        disk_.write(path, text, mode, encoding);
        calls_.push_back({RecordedCall::Kind::Write, path, text, mode});
    }
    bool fileExists(const std::string& path) const override { return disk_.fileExists(path); }
    std::optional<std::string> read(const std::string& path) const override {
        return disk_.read(path);
    }
    std::optional<FileStamp> stamp(const std::string& path) const override {
        return disk_.stamp(path);
    }
    void makeFolder(const std::string& path) override { disk_.makeFolder(path); }
    void makeExecutable(const std::string& path) override { disk_.makeExecutable(path); }
    bool canEncode(const std::string& text, TextEncoding encoding) const override {
        return disk_.canEncode(text, encoding);
    }
    void rename(const std::string& from, const std::string& to) override {
        disk_.rename(from, to);
        // The new name is the entry's path and the old one its text: rename("a.tmp", "a") is kept
        // as path "a", text "a.tmp".
        calls_.push_back({RecordedCall::Kind::Rename, to, from, WriteMode::Create});
    }
    void remove(const std::string& path) override {
        disk_.remove(path);
        calls_.push_back({RecordedCall::Kind::Remove, path, {}, WriteMode::Create});
    }
    std::unique_ptr<FolderLock> lockFolder(const std::string& folder) override {
        return disk_.lockFolder(folder);
    }
    std::string folderIdentity(const std::string& folder) const override {
        return disk_.folderIdentity(folder);
    }
    bool isSymbolicLink(const std::string& path) const override {
        return disk_.isSymbolicLink(path);
    }
    PathLimits pathLimits() const override { return disk_.pathLimits(); }
    std::size_t measureName(std::string_view utf8) const override {
        return disk_.measureName(utf8);
    }
    std::size_t measurePath(std::string_view utf8) const override {
        return disk_.measurePath(utf8);
    }

private:
    FileSystem& disk_;
    std::vector<RecordedCall> calls_;
};

} // namespace quarvel::bench
