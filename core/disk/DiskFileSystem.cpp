#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemShared.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace quarvel {

namespace disk {

const char* const LinkRefusal = "A symbolic link stands where the run must write a file";

std::string OtherRefusal(const char* found) {
    return std::string("Something other than a regular file stands where the run must write a "
                       "file (") +
           found + ")";
}

std::string LockPathIn(const std::string& folder) {
    const bool ended = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (ended ? "" : "\\") + DiskFileSystem::LockFileName;
}

std::string HolderLine(unsigned long pid, const std::string& host, const std::tm& utc) {
    char since[32];
    std::strftime(since, sizeof since, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return "pid " + std::to_string(pid) + " on " + host + " since " + since;
}

// The first line of what a lock file holds, as the refusal shows its holder.
std::string HolderOf(const std::string& content) {
    const std::string line = content.substr(0, content.find_first_of("\r\n"));
    return line.empty() ? "a run that is just starting" : line;
}

[[noreturn]] void RefuseLock(const std::string& content, const std::string& folder) {
    throw BatchError("Another run is working on this folder (" + HolderOf(content) + ")", folder);
}

// `path` without the separators that end it, so that a link is looked at, not its target.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    return path;
}

} // namespace disk

// ASCII letters compare in upper case, as NTFS orders its directories.
bool NameOrderLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    // The names of one folder share long beginnings (MOD13Q1.A2009001.h...). Equal bytes fold
    // alike, so they are passed over eight at a time and only differing ones are folded.
    std::size_t i = 0;
    while (i + 8 <= common) {
        std::uint64_t wa;
        std::uint64_t wb;
        std::memcpy(&wa, a.data() + i, 8);
        std::memcpy(&wb, b.data() + i, 8);
        if (wa != wb) {
            break;
        }
        i += 8;
    }
    for (; i < common; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        const auto fa = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto fb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (fa != fb) {
            return fa < fb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

std::vector<std::string> DiskFileSystem::subfolders(const std::string& folder) {
    return disk::ListEntries(folder, disk::EntryKind::Folder);
}

std::vector<std::string> DiskFileSystem::files(const std::string& folder) {
    return disk::ListEntries(folder, disk::EntryKind::File);
}

bool DiskFileSystem::fileExists(const std::string& path) const {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(disk::DiskPath(path), error);
}

std::optional<std::string> DiskFileSystem::read(const std::string& path) const {
    if (!fileExists(path)) {
        return std::nullopt;
    }
    std::ifstream in(disk::DiskPath(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        throw BatchError("Cannot read the file", path);
    }
    return text.str();
}

void DiskFileSystem::makeFolder(const std::string& path) {
    std::error_code error;
    fs::create_directory(disk::DiskPath(path), error);
    if (error || !fs::is_directory(disk::DiskPath(path), error)) {
        throw BatchError("Cannot make the folder", path);
    }
}

} // namespace quarvel
