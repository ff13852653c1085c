#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {

enum class WriteMode { Create, Append };

// The code page a text is written in on Windows: the system's (ANSI), in which MRT reads its
// files, or the console's (OEM), in which cmd reads a script. Elsewhere every text is UTF-8.
// Bytes writes the text as it is, on every system: for what the program itself reads back
// (its records) and for what other programs wrote (their logs, copied on).
enum class TextEncoding { System, Console, Bytes };

// The longest name (one folder entry) and the longest path the system opens, each measured
// with FileSystem::measureName / measurePath and never counting a terminating NUL: a name or
// path is too long when its measure is greater than the limit.
struct PathLimits {
    std::size_t maxNameBytes;
    std::size_t maxPathBytes;
};

// Holds a folder for one run and gives it back when destroyed. Whoever takes the lock builds
// it with the step that gives the folder back; that step must not throw.
class FolderLock {
public:
    using GroupNote = std::function<void(const std::vector<std::uint64_t>& groups)>;

    explicit FolderLock(std::function<void()> release, GroupNote noteGroups = {})
        : release_(std::move(release)), noteGroups_(std::move(noteGroups)) {}
    ~FolderLock() {
        if (release_) {
            release_();
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Records the process groups the holder's jobs run in now, in place of those recorded
    // before, so that a run taking the folder over after this one died stops them before it
    // writes anything. Never throws; a lock that keeps no record ignores it.
    void noteJobGroups(const std::vector<std::uint64_t>& groups) {
        if (noteGroups_) {
            noteGroups_(groups);
        }
    }

private:
    std::function<void()> release_;
    GroupNote noteGroups_;
};

// What identifies the contents of a file cheaply: its size and its last modification, in
// nanoseconds since the epoch.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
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

    // Opens `path` (creating or truncating it for Create), writes `text`, closes it; Create may
    // leave a file that already holds exactly `text` untouched, its modification too. Only a
    // regular file is written: a symbolic link, a folder, a named pipe or any other kind of
    // entry at `path` is left as it is and the write throws, saying what stands there.
    virtual void write(const std::string& path, const std::string& text, WriteMode mode,
                       TextEncoding encoding = TextEncoding::System) = 0;

    // Whether a file (not a folder) exists at `path`.
    virtual bool fileExists(const std::string& path) const = 0;

    // The whole text of the regular file at `path`, or nothing when there is none. Throws
    // when one is there but cannot be read.
    virtual std::optional<std::string> read(const std::string& path) const = 0;

    // Up to `size` bytes of the regular file at `path` from `offset`, fewer at its end, as they
    // are on the disk, without following a link at `path`. Nothing when no regular file stands
    // there, it cannot be read, or the file system does not say: whoever asks then takes the
    // file as differing from what it would write.
    virtual std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                                 std::size_t size) const {
        (void)path;
        (void)offset;
        (void)size;
        return std::nullopt;
    }

    // The stamp of the regular file at `path` (links followed), or nothing when there is none.
    virtual std::optional<FileStamp> stamp(const std::string& path) const = 0;

    // Makes the folder `path` when it is not there yet (its parent must be).
    virtual void makeFolder(const std::string& path) = 0;

    // Lets the owner run the file at `path` as a program. Acts on the regular file at `path`
    // itself, never on what a symbolic link there points to.
    virtual void makeExecutable(const std::string& path) { (void)path; }

    // Whether `text` can be written in `encoding` unchanged (the code page can hold it).
    virtual bool canEncode(const std::string& text, TextEncoding encoding) const {
        (void)text;
        (void)encoding;
        return true;
    }

    // Puts the file `from` in the place of `to` in one step: a reader of `to` sees either the
    // old file or the new one. A symbolic link at `to` is itself replaced, its target left
    // alone. The message names `from`; the subject is `to`.
    virtual void rename(const std::string& from, const std::string& to) = 0;

    // rename for a file the user starts or reads (a script, the cluster's files): refuses, as
    // write does and naming `to`, when a symbolic link, a folder, a named pipe or any other
    // kind of entry than a regular file stands at `to`, and leaves it and `from` as they are.
    virtual void replace(const std::string& from, const std::string& to) { rename(from, to); }

    // Removes the file (or the symbolic link itself) at `path`; nothing there is no error.
    virtual void remove(const std::string& path) = 0;

    // Takes `folder` for one run, until the lock is destroyed. While one run holds it, another
    // (in this process or any other) is refused with "Another run is working on this folder
    // (<holder>)", naming the folder, where <holder> says which process on which host holds
    // it and since when. A lock left behind by a run that ended without giving it back (it
    // crashed, or was killed) is taken over, once the job groups it recorded
    // (FolderLock::noteJobGroups) that still run on this host are stopped.
    virtual std::unique_ptr<FolderLock> lockFolder(const std::string& folder) = 0;

    // A text equal for two paths exactly when they name the same folder once every symbolic
    // link is followed, so that `latest` -> `week05` shows as one folder reached twice.
    // Throws when `folder` cannot be read.
    virtual std::string folderIdentity(const std::string& folder) const = 0;

    // Whether `path` is itself a symbolic link (or, on Windows, any other reparse point, such
    // as a junction), whatever it points to.
    virtual bool isSymbolicLink(const std::string& path) const {
        (void)path;
        return false;
    }

    // The limits on names and paths that the files a run writes must keep, in the units of
    // measureName / measurePath.
    virtual PathLimits pathLimits() const { return {255, 4095}; }

    // The length of a name or a whole path in the units of pathLimits: the bytes of the UTF-8
    // text off Windows, its UTF-16 code units on Windows. Never more than the text's bytes,
    // so that a text whose bytes fit needs no measuring.
    virtual std::size_t measureName(std::string_view utf8) const { return utf8.size(); }
    virtual std::size_t measurePath(std::string_view utf8) const { return utf8.size(); }
};

} // namespace quarvel
