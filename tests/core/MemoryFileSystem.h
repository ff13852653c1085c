#pragma once

#include "core/BatchError.h"
#include "core/disk/FileSystem.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarvel::test {

// A file system held in memory, for Windows paths and (with "/" read as "\\") POSIX ones. Folders
// and files are listed in the order they were added, so a test decides the enumeration order. Paths
// compare after runs of backslashes are folded into one and a trailing one dropped, the way Windows
// reads "D:\modis\\files.prm" as "D:\modis\files.prm". A folder alias stands for a symbolic link
// to another folder: it is listed as a subfolder, lists as its target and shares its identity.
// Locks live in the object and leave no file behind, so they never show among the files written.
class MemoryFileSystem : public FileSystem {
public:
    static std::string Normal(const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == '/') {
                c = '\\';
            }
            if (c == '\\' && !out.empty() && out.back() == '\\') {
                continue;
            }
            out += c;
        }
        if (out.size() > 1 && out.back() == '\\') {
            out.pop_back();
        }
        return out;
    }

    void addFolder(const std::string& path) {
        const std::string normal = Normal(path);
        if (folders_.count(normal) != 0) {
            return;
        }
        folders_[normal];
        const std::size_t cut = normal.rfind('\\');
        if (cut != std::string::npos && cut > 0) {
            const std::string parent = normal.substr(0, cut);
            addFolder(parent);
            folders_[parent].subfolders.push_back(normal.substr(cut + 1));
        }
    }

    void addFile(const std::string& folder, const std::string& name,
                 const std::string& content = "") {
        addFolder(folder);
        Folder& f = folders_[Normal(folder)];
        f.files.push_back(name);
        files_[Normal(folder + "\\" + name)] = content;
    }

    void makeExecutable(const std::string& path) override { executable_.insert(Normal(path)); }

    bool isExecutable(const std::string& path) const {
        return executable_.count(Normal(path)) != 0;
    }

    void makeReadOnly(const std::string& path) { readOnly_.insert(Normal(path)); }

    bool hasFile(const std::string& path) const { return files_.count(Normal(path)) != 0; }

    const std::string& file(const std::string& path) const {
        const auto it = files_.find(Normal(path));
        if (it == files_.end()) {
            throw std::out_of_range("no file " + path);
        }
        return it->second;
    }

    // `alias` becomes a link to the folder `target`, as `latest` -> `week05`.
    void addFolderAlias(const std::string& alias, const std::string& target) {
        addFolder(target);
        const std::string normal = Normal(alias);
        const std::size_t cut = normal.rfind('\\');
        addFolder(normal.substr(0, cut));
        folders_[normal.substr(0, cut)].subfolders.push_back(normal.substr(cut + 1));
        aliases_[normal] = Normal(target);
    }

    // Makes `folder` held by another run, named `holder`, until released with releaseLock.
    void holdLock(const std::string& folder, const std::string& holder) {
        locks_[Normal(folder)] = holder;
    }
    void releaseLock(const std::string& folder) { locks_.erase(Normal(folder)); }
    bool isLocked(const std::string& folder) const { return locks_.count(Normal(folder)) != 0; }

    void setPathLimits(PathLimits limits) { limits_ = limits; }

    // Every file written by the code under test that is still there, in the order first
    // written; a rename keeps the file's place under its new name.
    const std::vector<std::string>& written() const { return written_; }

    std::vector<std::string> subfolders(const std::string& folder) override {
        return find(folder).subfolders;
    }

    std::vector<std::string> files(const std::string& folder) override {
        return find(folder).files;
    }

    // Whether a Create that would write a file's own bytes again leaves it and its stamp as
    // they are, as DiskFileSystem does.
    bool unchangedFilesKeepTheirStamp = false;

    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding = TextEncoding::System) override {
        const std::string normal = Normal(path);
        // As the disk does: a file whose bytes would not change is left as it is.
        if (unchangedFilesKeepTheirStamp && mode == WriteMode::Create &&
            files_.count(normal) != 0 && files_.at(normal) == text) {
            return;
        }
        encodings_[Normal(path)] = encoding;
        writes_[Normal(path)] = ++clock_;
        const std::size_t cut = normal.rfind('\\');
        const std::string parent = cut == std::string::npos ? std::string() : normal.substr(0, cut);
        if (folders_.count(parent) == 0 || readOnly_.count(normal) != 0 ||
            readOnly_.count(parent) != 0) {
            throw BatchError("Cannot open the file for writing", path);
        }
        if (files_.count(normal) == 0) {
            folders_[parent].files.push_back(normal.substr(cut + 1));
            written_.push_back(normal);
        }
        if (mode == WriteMode::Create) {
            files_[normal] = text;
        } else {
            files_[normal] += text;
        }
    }

    bool fileExists(const std::string& path) const override { return hasFile(path); }

    std::optional<std::string> read(const std::string& path) const override {
        const auto it = files_.find(Normal(path));
        if (it == files_.end()) {
            return std::nullopt;
        }
        return it->second;
    }

    // A file's stamp: its size, and as its modification the count of writes to any file when it
    // was last written (a clock, as the disk's is, that every write moves on).
    std::optional<FileStamp> stamp(const std::string& path) const override {
        const auto it = files_.find(Normal(path));
        if (it == files_.end()) {
            return std::nullopt;
        }
        const auto writes = writes_.find(Normal(path));
        return FileStamp{it->second.size(),
                         writes == writes_.end() ? 0 : static_cast<std::int64_t>(writes->second)};
    }

    void makeFolder(const std::string& path) override { addFolder(path); }

    // The code page a file was last written in.
    TextEncoding encodingOf(const std::string& path) const { return encodings_.at(Normal(path)); }

    bool canEncode(const std::string& text, TextEncoding encoding) const override {
        (void)encoding;
        return text.find(unencodable_) == std::string::npos || unencodable_.empty();
    }

    // Makes canEncode refuse every text holding `marker`, as a code page would.
    void refuseToEncode(const std::string& marker) { unencodable_ = marker; }

    void rename(const std::string& from, const std::string& to) override {
        const std::string source = Normal(from);
        const std::string target = Normal(to);
        const std::size_t cut = target.rfind('\\');
        if (files_.count(source) == 0 || cut == std::string::npos ||
            folders_.count(target.substr(0, cut)) == 0 || readOnly_.count(target) != 0) {
            throw BatchError("Cannot put \"" + from + "\" in the place of the file", to);
        }
        const bool replacing = files_.count(target) != 0;
        files_[target] = files_[source];
        encodings_[target] = encodings_[source];
        if (executable_.erase(source) != 0) {
            executable_.insert(target);
        } else {
            executable_.erase(target);
        }
        if (!replacing) {
            folders_[target.substr(0, cut)].files.push_back(target.substr(cut + 1));
        }
        const auto at = std::find(written_.begin(), written_.end(), source);
        if (at != written_.end()) {
            if (std::find(written_.begin(), written_.end(), target) == written_.end()) {
                *at = target;
            } else {
                written_.erase(at);
            }
        }
        dropFile(source, false);
    }

    void remove(const std::string& path) override { dropFile(Normal(path), true); }

    std::unique_ptr<FolderLock> lockFolder(const std::string& folder) override {
        const std::string normal = resolve(folder);
        find(normal);
        const auto held = locks_.find(normal);
        if (held != locks_.end()) {
            throw BatchError("Another run is working on this folder (" + held->second + ")",
                             folder);
        }
        locks_[normal] = "a run in this process";
        return std::make_unique<FolderLock>([this, normal] { locks_.erase(normal); });
    }

    std::string folderIdentity(const std::string& folder) const override {
        const std::string normal = resolve(folder);
        if (folder.empty() || folders_.count(normal) == 0) {
            throw BatchError("Cannot read the folder", folder);
        }
        return normal;
    }

    bool isSymbolicLink(const std::string& path) const override {
        return aliases_.count(Normal(path)) != 0;
    }

    PathLimits pathLimits() const override { return limits_; }

private:
    struct Folder {
        std::vector<std::string> subfolders;
        std::vector<std::string> files;
    };

    // `path` with every alias followed.
    std::string resolve(const std::string& path) const {
        std::string normal = Normal(path);
        for (auto it = aliases_.find(normal); it != aliases_.end(); it = aliases_.find(normal)) {
            normal = it->second;
        }
        return normal;
    }

    void dropFile(const std::string& normal, bool fromWritten) {
        if (files_.erase(normal) == 0) {
            return;
        }
        const std::size_t cut = normal.rfind('\\');
        std::vector<std::string>& names = folders_[normal.substr(0, cut)].files;
        names.erase(std::find(names.begin(), names.end(), normal.substr(cut + 1)));
        if (fromWritten) {
            written_.erase(std::remove(written_.begin(), written_.end(), normal), written_.end());
        }
        executable_.erase(normal);
    }

    Folder& find(const std::string& path) {
        const auto it = folders_.find(resolve(path));
        if (path.empty() || it == folders_.end()) {
            throw BatchError("Cannot read the folder", path);
        }
        return it->second;
    }

    std::map<std::string, Folder> folders_;
    std::map<std::string, std::string> files_;
    std::set<std::string> readOnly_;
    std::set<std::string> executable_;
    std::vector<std::string> written_;
    std::string unencodable_;
    std::map<std::string, TextEncoding> encodings_;
    std::map<std::string, std::size_t> writes_;
    std::size_t clock_ = 0;
    std::map<std::string, std::string> aliases_;
    std::map<std::string, std::string> locks_;
    PathLimits limits_{255, 4095};
};

} // namespace quarvel::test
