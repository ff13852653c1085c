#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

enum class WriteMode { Create, Append };

// The code page a text is written in on Windows: the system's (ANSI), in which MRT reads its
// files, or the console's (OEM), in which cmd reads a script. Elsewhere every text is UTF-8.
enum class TextEncoding { System, Console };

// How long names and paths may be.
struct PathLimits {
    std::size_t maxNameBytes = 255;
    std::size_t maxPathBytes = 4096;
};

// Holds a folder for one run while it lives.
class FolderLock {
public:
    virtual ~FolderLock() = default;
};

// What a run needs of the disk. Paths are the texts the run builds, with "\" between folder
// and name; an implementation maps them onto its own file system. Every operation either
// succeeds or throws BatchError naming the path.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Names of the subfolders of `folder`, in enumeration order.
    virtual std::vector<std::string> subfolders(const std::string& folder) = 0;

    // Names of the files of `folder` (no folders), in enumeration order.
    virtual std::vector<std::string> files(const std::string& folder) = 0;

    // Opens `path` (creating or truncating it for Create), writes `text`, closes it.
    virtual void write(const std::string& path, const std::string& text, WriteMode mode,
                       TextEncoding encoding = TextEncoding::System) = 0;

    // Whether a file (not a folder) exists at `path`.
    virtual bool fileExists(const std::string& path) const = 0;

    // Lets the owner run the file at `path` as a program.
    virtual void makeExecutable(const std::string& path) { (void)path; }

    // PROVISIONAL until the disk layer's branch lands.
    virtual void rename(const std::string& from, const std::string& to) {
        (void)from;
        (void)to;
    }
    virtual void remove(const std::string& path) { (void)path; }
    virtual std::unique_ptr<FolderLock> lockFolder(const std::string& folder) {
        (void)folder;
        return nullptr;
    }
    virtual std::string folderIdentity(const std::string& folder) const { return folder; }
    virtual bool isSymbolicLink(const std::string& path) const {
        (void)path;
        return false;
    }
    virtual PathLimits pathLimits() const { return {}; }
    virtual std::size_t measureName(const std::string& name) const { return name.size(); }
    virtual std::size_t measurePath(const std::string& path) const { return path.size(); }

    // Whether `text` can be written in `encoding` unchanged (the code page can hold it).
    virtual bool canEncode(const std::string& text, TextEncoding encoding) const {
        (void)text;
        (void)encoding;
        return true;
    }
};

} // namespace quarvel
