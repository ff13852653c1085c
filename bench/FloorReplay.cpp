#include "FloorReplay.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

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

} // namespace

FloorReplay::FloorReplay(const std::vector<RecordedWrite>& writes) {
    writes_.reserve(writes.size());
    for (const RecordedWrite& write : writes) {
        const bool create = write.mode == WriteMode::Create;
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : O_APPEND);
        writes_.push_back({NativePath(write.path), write.text, flags});
        if (create) {
            created_.push_back(writes_.back().path);
        }
    }
}

void FloorReplay::Run() const {
    for (const Write& write : writes_) {
        const int fd = ::open(write.path.c_str(), write.flags, 0644);
        if (fd < 0) {
            Fail("cannot open", write.path);
        }
        const char* data = write.text.data();
        std::size_t left = write.text.size();
        while (left > 0) {
            const ssize_t done = ::write(fd, data, left);
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Fail("cannot write", write.path);
            }
            data += done;
            left -= static_cast<std::size_t>(done);
        }
        if (::close(fd) != 0) {
            Fail("cannot close", write.path);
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
    for (const Write& write : writes_) {
        std::string& text = expected[write.path];
        if ((write.flags & O_TRUNC) != 0) {
            text.clear();
        }
        text += write.text;
    }
    for (const std::string& path : created_) {
        if (Slurp(path) != expected[path]) {
            return path;
        }
    }
    return {};
}

} // namespace quarvel::bench
