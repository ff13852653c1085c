#pragma once

// What the POSIX files of DiskFileSystem share; not for other users.

#include <string>

#include <sys/types.h>

namespace quarvel::disk {

// `path` with its backslashes turned into slashes, as the system's calls take it.
std::string NativePath(const std::string& path);
// What stands at a name of this mode, as the message to stop with; empty for a regular file.
std::string RefusalFor(mode_t mode);
// The cause `errno` gave, as " (reason)" to end a message with.
std::string Reason(int cause);

} // namespace quarvel::disk
