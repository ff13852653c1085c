#include "FloorReplay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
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

} // namespace

FloorReplay::FloorReplay(const std::vector<RecordedCall>& calls) {
    calls_.reserve(calls.size());
    for (const RecordedCall& call : calls) {
        const bool list = call.kind == RecordedCall::Kind::List;
        const bool create = call.mode == WriteMode::Create;
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : O_APPEND);
        calls_.push_back({list, NativePath(call.path), call.text, flags});
        if (!list && create) {
            created_.push_back(calls_.back().path);
        }
    }
}

void FloorReplay::Run(bool listFolders) const {
    for (const Call& call : calls_) {
        if (call.list) {
            if (listFolders) {
                ListFolder(call.path);
            }
            continue;
        }
        const int fd = ::open(call.path.c_str(), call.flags, 0644);
        if (fd < 0) {
            Fail("cannot open", call.path);
        }
        const char* data = call.text.data();
        std::size_t left = call.text.size();
        while (left > 0) {
            const ssize_t done = ::write(fd, data, left);
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail("cannot write", call.path);
            }
            data += done;
            left -= static_cast<std::size_t>(done);
        }
        if (::close(fd) != 0) {
            Fail("cannot close", call.path);
        }
    }
}

void FloorReplay::RemoveCreatedFiles() const {
    for (const std::string& path : created_) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            Fail("cannot remove", path);
        }
    }
}

std::string FloorReplay::FirstDifferingFile() const {
    std::map<std::string, std::string> expected;
    for (const Call& call : calls_) {
        if (call.list) {
            continue;
        }
        std::string& text = expected[call.path];
        if ((call.flags & O_TRUNC) != 0) {
            text.clear();
        }
        text += call.text;
    }
    for (const std::string& path : created_) {
        if (Slurp(path) != expected[path]) {
            return path;
        }
    }
    return {};
}

} // namespace quarvel::bench
