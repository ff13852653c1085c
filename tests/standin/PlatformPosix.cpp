#include "Platform.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace standin {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool Environment(const std::string& name, std::string& value) {
    const char* found = std::getenv(name.c_str());
    if (found == nullptr) {
        return false;
    }
    value = found;
    return true;
}

bool EnvironmentAsFileText(const std::string& name, std::string& value) {
    return Environment(name, value);
}

fs::path PathFromFileText(const std::string& text) {
    return fs::path(text);
}

std::string FileTextToUtf8(const std::string& text) {
    return text;
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(text);
}

std::string PathToUtf8(const fs::path& path) {
    return path.string();
}

bool CreateExclusively(const fs::path& path) {
    // O_EXCL makes the check and the creation one step: of two processes trying the same name,
    // only one gets true.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool AppendInOneWrite(const fs::path& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return false;
    }
    const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    // A short write counts as a failure, though its part stays in the file; an empty text only
    // creates or opens the file.
    return written == static_cast<ssize_t>(text.size());
}

unsigned long ProcessId() {
    return static_cast<unsigned long>(getpid());
}

} // namespace standin
