#pragma once

// What the Windows files of DiskFileSystem share; not for other users.

#include <string>

#include <windows.h>

namespace quarvel::disk {

// The cause of a failed call, as " (reason)" to end a message with.
std::string Reason(DWORD error);
// What stands at a name with these attributes and file type, as the message to stop with;
// empty for a regular file.
std::string RefusalFor(DWORD attributes, DWORD type);
// Writes all of `bytes` at the handle's position.
bool WriteAll(HANDLE handle, const std::string& bytes);

} // namespace quarvel::disk
