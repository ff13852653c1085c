#pragma once

// What the POSIX and the Windows halves of DiskFileSystem share; not for other users.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace quarvel::disk {

extern const char* const LinkRefusal;

std::string OtherRefusal(const char* found);
std::string LockPathIn(const std::string& folder);
std::string HolderLine(unsigned long pid, const std::string& host, const std::tm& utc);
// The first line of what a lock file holds, as the refusal shows its holder.
std::string HolderOf(const std::string& content);
[[noreturn]] void RefuseLock(const std::string& content, const std::string& folder);
// `path` without the separators that end it, so that a link is looked at, not its target.
std::string WithoutTrailingSeparators(std::string path);

enum class EntryKind { Folder, File };

// The names of the folders or of the regular files in `folder`, in NameOrderLess order.
std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind);

// `path` as the system's file functions take it.
std::filesystem::path DiskPath(const std::string& path);

} // namespace quarvel::disk
