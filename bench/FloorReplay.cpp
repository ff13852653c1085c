/*
 * Turns a recorded run into a list of prepared system calls and, in the same pass, plays the calls
 * in memory to learn which files they should leave and with what bytes. Run makes the calls on
 * disk, FirstDifferingFile then compares the disk with that forecast, and RemoveCreatedFiles
 * clears the way for another run. These three only read the lists, so one object can be replayed
 * many times.
 */
#include "FloorReplay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarvel::bench {

namespace {

// The disk reads every "\" of a run's path as a folder separator.
std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

[[noreturn]] void Fail(const char* what, const std::string& path) {
    throw std::runtime_error(std::string(what) + " " + path + ": " + std::strerror(errno));
}

std::string Slurp(const std::string& path) {
    // A file that cannot be opened adds nothing to the stream and comes back as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Reads every entry and looks at its name, as little as a listing can do.
void ListFolder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        Fail("cannot list", path);
    }
    std::size_t length = 0;
    while (const dirent* entry = ::readdir(dir)) {
        length += std::strlen(entry->d_name);
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(length);
}

void Write(const std::string& path, const std::string& text, int flags, bool create) {
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        Fail("cannot open", path);
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        Fail("not a regular file:", path);
    }
    // The open flags leave out O_TRUNC, so emptying happens here, after the regular-file check,
    // and an already empty file is spared the call.
    if (create && opened.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        Fail("cannot truncate", path);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    // write may take fewer bytes than asked: if 4 of 10 go through, data moves on by 4 and left
    // becomes 6. A call interrupted before writing anything is simply repeated. Empty text skips
    // the loop, but the open has still created the file.
    while (left > 0) {
        const ssize_t done = ::write(fd, data, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot write", path);
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    // Some file systems report a failed write only on close, so its result counts too.
    if (::close(fd) != 0) {
        Fail("cannot close", path);
    }
}

} // namespace

FloorReplay::FloorReplay(const std::vector<RecordedCall>& calls) {
    calls_.reserve(calls.size());
    for (const RecordedCall& call : calls) {
        const bool create = call.mode == WriteMode::Create;
        const int flags =
            O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? 0 : O_APPEND);
        const bool rename = call.kind == RecordedCall::Kind::Rename;
        calls_.push_back({call.kind, NativePath(call.path),
                          rename ? NativePath(call.text) : call.text, flags, create});
        const Call& added = calls_.back();
        // Creating "a" with "x", appending "y" and renaming "a" to "b" ends with "xy" under "b" in
        // expected_ and only "b" in created_.
        switch (call.kind) {
        case RecordedCall::Kind::List:
            break;
        case RecordedCall::Kind::Write:
            if (create) {
                expected_[added.path] = added.text;
                if (std::find(created_.begin(), created_.end(), added.path) == created_.end()) {
                    created_.push_back(added.path);
                }
            } else {
                // An append adds nothing to created_, so a file the run only appends to is neither
                // compared nor removed later.
                expected_[added.path] += added.text;
            }
            break;
        case RecordedCall::Kind::Rename: {
            expected_[added.path] = expected_[added.text];
            expected_.erase(added.text);
            const auto from = std::find(created_.begin(), created_.end(), added.text);
            if (from != created_.end()) {
                created_.erase(from);
                // A rename may replace a file that is already listed; a second entry would count
                // it twice in filesCreated.
                if (std::find(created_.begin(), created_.end(), added.path) == created_.end()) {
                    created_.push_back(added.path);
                }
            }
            break;
        }
        case RecordedCall::Kind::Remove:
            expected_.erase(added.path);
            created_.erase(std::remove(created_.begin(), created_.end(), added.path),
                           created_.end());
            break;
        }
    }
}

void FloorReplay::Run(bool listFolders) const {
    for (const Call& call : calls_) {
        switch (call.kind) {
        case RecordedCall::Kind::List:
            if (listFolders) {
                ListFolder(call.path);
            }
            break;
        case RecordedCall::Kind::Write:
            Write(call.path, call.text, call.flags, call.create);
            break;
        case RecordedCall::Kind::Rename:
            if (::rename(call.text.c_str(), call.path.c_str()) != 0) {
                Fail("cannot rename onto", call.path);
            }
            break;
        case RecordedCall::Kind::Remove:
            if (::unlink(call.path.c_str()) != 0 && errno != ENOENT) {
                Fail("cannot remove", call.path);
            }
            break;
        }
    }
}

void FloorReplay::RemoveCreatedFiles() const {
    for (const std::string& path : created_) {
        // A file already gone is no failure, so this can be called twice in a row.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            Fail("cannot remove", path);
        }
    }
}

std::string FloorReplay::FirstDifferingFile() const {
    for (const std::string& path : created_) {
        // The constructor updates expected_ along with created_; at() would throw for a listed
        // path without an entry.
        if (Slurp(path) != expected_.at(path)) {
            return path;
        }
    }
    return {};
}

} // namespace quarvel::bench
