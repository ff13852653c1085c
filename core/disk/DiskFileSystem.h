#pragma once

#include "core/disk/FileSystem.h"

namespace quarvel {

// The real disk. Folder entries come sorted by name, compared without regard to the case of
// ASCII letters and then byte by byte, so every system yields the order a Windows user sees.
// Off Windows every "\" of a path is taken as a folder separator; the texts written into
// files keep the paths as built. On Windows a text is written in the code page its encoding
// names (the OEM one for what cmd reads, the ANSI one for what MRT reads); elsewhere all texts
// are UTF-8.
//
// A file is written only through a handle opened without following a link at its name
// (O_NOFOLLOW; FILE_FLAG_OPEN_REPARSE_POINT on Windows) and without waiting on a named pipe
// (O_NONBLOCK), and only once the handle shows a regular file. Off Windows, Create leaves a
// file that already holds exactly the text as it is (no write, its modification unchanged)
// and writes any other over in place, cutting it to the new length only after.
//
// lockFolder keeps the lock file ".quarvel.lock" in the folder, its first line
// "pid <process id> on <host name> since <UTC start, YYYY-MM-DDTHH:MM:SSZ>" (ended by CR LF on
// Windows, LF elsewhere); off Windows the lines below it name the running jobs' process
// groups (FolderLock::noteJobGroups), which a run taking the lock over stops. Off Windows the
// holder also keeps an flock on it, which the system gives back when the process ends however
// it ends: a lock file without an flock is taken over. Where the file system keeps no flocks,
// the file alone is the lock, and it is taken over only when it names this host and a process
// that is gone. On Windows the holder keeps a byte-range lock (LockFileEx) on a byte far past the
// line, which also ends with the process, so the line stays readable: a lock file whose byte
// can be locked is taken over. The holder removes the file when it gives the lock back.
class DiskFileSystem : public FileSystem {
public:
    static constexpr const char* LockFileName = ".quarvel.lock";

    std::vector<std::string> subfolders(const std::string& folder) override;
    std::vector<std::string> files(const std::string& folder) override;
    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding = TextEncoding::System) override;
    bool fileExists(const std::string& path) const override;
    std::optional<std::string> read(const std::string& path) const override;
    std::optional<FileStamp> stamp(const std::string& path) const override;
#ifndef _WIN32
    std::optional<std::string> readBytes(const std::string& path, std::uint64_t offset,
                                         std::size_t size) const override;
#endif
    void makeFolder(const std::string& path) override;
    void makeExecutable(const std::string& path) override;
    bool canEncode(const std::string& text, TextEncoding encoding) const override;
    void rename(const std::string& from, const std::string& to) override;
    void replace(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
    std::unique_ptr<FolderLock> lockFolder(const std::string& folder) override;
    std::string folderIdentity(const std::string& folder) const override;
    bool isSymbolicLink(const std::string& path) const override;
    PathLimits pathLimits() const override;
#ifdef _WIN32
    std::size_t measureName(std::string_view utf8) const override;
    std::size_t measurePath(std::string_view utf8) const override;
#endif
};

// The order DiskFileSystem yields names in.
bool NameOrderLess(const std::string& a, const std::string& b);

} // namespace quarvel
