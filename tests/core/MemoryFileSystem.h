#pragma once

#include "BatchError.h"
#include "FileSystem.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quarvel::test {

// A file system held in memory, for Windows paths and (with "/" read as "\\") POSIX ones. Folders
// and files are listed in the order they were added, so a test decides the enumeration order. Paths
// compare after runs of backslashes are folded into one and a trailing one dropped, the way Windows
// reads "D:\modis\\files.prm" as "D:\modis\files.prm".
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

    // Every file written by the code under test, in the order first written.
    const std::vector<std::string>& written() const { return written_; }

    std::vector<std::string> subfolders(const std::string& folder) override {
        return find(folder).subfolders;
    }

    std::vector<std::string> files(const std::string& folder) override {
        return find(folder).files;
    }

    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding = TextEncoding::System) override {
        encodings_[Normal(path)] = encoding;
        const std::string normal = Normal(path);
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

    void rename(const std::string& from, const std::string& to) override {
        const std::string source = Normal(from);
        const auto it = files_.find(source);
        if (it == files_.end()) {
            throw BatchError("Cannot rename the file", from);
        }
        const std::string content = it->second;
        const bool executable = isExecutable(from);
        remove(from);
        write(to, content, WriteMode::Create);
        executable_.erase(Normal(from));
        if (executable) {
            executable_.insert(Normal(to));
        }
    }

    void remove(const std::string& path) override {
        const std::string normal = Normal(path);
        if (files_.erase(normal) == 0) {
            return;
        }
        const std::size_t cut = normal.rfind('\\');
        Folder& folder = folders_[normal.substr(0, cut)];
        folder.files.erase(
            std::find(folder.files.begin(), folder.files.end(), normal.substr(cut + 1)));
        written_.erase(std::find(written_.begin(), written_.end(), normal));
    }

    // The code page a file was last written in.
    TextEncoding encodingOf(const std::string& path) const { return encodings_.at(Normal(path)); }

    bool canEncode(const std::string& text, TextEncoding encoding) const override {
        (void)encoding;
        return text.find(unencodable_) == std::string::npos || unencodable_.empty();
    }

    // Makes canEncode refuse every text holding `marker`, as a code page would.
    void refuseToEncode(const std::string& marker) { unencodable_ = marker; }

private:
    struct Folder {
        std::vector<std::string> subfolders;
        std::vector<std::string> files;
    };

    Folder& find(const std::string& path) {
        const auto it = folders_.find(Normal(path));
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
};

} // namespace quarvel::test
