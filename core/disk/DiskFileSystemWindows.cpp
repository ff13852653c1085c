/*
 * Carries out the disk work on Windows through Win32 calls and std::filesystem. Paths arrive as
 * UTF-8 and are widened to UTF-16 before each system call, and names read from the disk go back to
 * UTF-8. Writing and makeExecutable share one pattern: OpenRegular opens the entry itself, checks
 * through the handle that it is a regular file, and hands over a handle the caller must close.
 * RefusalFor decides what may not be written over, for opened handles and for the look that
 * replace takes by name. Failures become BatchError, their Win32 codes turned into errno texts
 * where a reason is given.
 */
#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemShared.h"
#include "core/disk/DiskFileSystemWindows.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/disk/WindowsText.h"

#include <windows.h>

namespace fs = std::filesystem;

namespace quarvel {

using namespace disk;

namespace disk {

namespace {

// cmd reads a script in the console's code page, which is the OEM one, while MRT reads its
// parameter files and lists through the ANSI one.
UINT CodePageOf(TextEncoding encoding) {
    return encoding == TextEncoding::Console ? GetOEMCP() : GetACP();
}

} // namespace

// Widened first because a path built from a narrow string would be read in the ANSI code page,
// garbling names outside ASCII.
fs::path DiskPath(const std::string& path) {
    return fs::path(Widen(path));
}

// Goes through the wide name to UTF-8 whatever the system's code page, so the result can be joined
// to a folder and given to DiskPath again.
std::string NameOf(const fs::directory_entry& entry) {
    return Narrow(entry.path().filename().wstring(), CP_UTF8);
}

std::vector<std::string> ListEntries(const std::string& folder, EntryKind kind) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(DiskPath(folder), error);
    if (folder.empty() || error) {
        throw BatchError("Cannot read the folder", folder);
    }
    // A failed increment makes the iterator equal to the end one, so the loop simply stops; the
    // check after it is what tells a broken listing from a complete one.
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            throw BatchError("Cannot read the folder", folder);
        }
        // Kept apart from `error` so that an entry whose type cannot be read is left out instead
        // of ending the whole listing.
        std::error_code typeError;
        const bool wanted = kind == EntryKind::Folder ? it->is_directory(typeError)
                                                      : it->is_regular_file(typeError);
        if (wanted && !typeError) {
            names.push_back(NameOf(*it));
        }
    }
    if (error) {
        throw BatchError("Cannot read the folder", folder);
    }
    std::sort(names.begin(), names.end(), NameOrderLess);
    return names;
}

} // namespace disk

namespace {

// The errno that the C library gives for `error`, so that a message reads as it did when the
// files were opened through it.
int ErrnoFor(DWORD error) {
    // Several Win32 codes share one errno: a file held open by another program
    // (ERROR_SHARING_VIOLATION) reads as a denied permission. Codes not listed become EINVAL, so
    // the message then says little about the cause.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EINVAL;
    }
}

} // namespace

namespace disk {

// Takes the code as a value because GetLastError holds only the latest one: callers must fetch it
// before a cleanup call can overwrite it.
std::string Reason(DWORD error) {
    return std::string(" (") + std::strerror(ErrnoFor(error)) + ")";
}

// What stands at a name with these attributes, as the message to stop with; empty for a
// regular file.
std::string RefusalFor(DWORD attributes, DWORD type) {
    // Tested before the folder attribute, since a link to a folder carries both and must be
    // reported as a link.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return LinkRefusal;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OtherRefusal("a folder");
    }
    if (type == FILE_TYPE_PIPE) {
        return OtherRefusal("a named pipe");
    }
    if (type != FILE_TYPE_DISK) {
        return OtherRefusal("a device");
    }
    return {};
}

bool WriteAll(HANDLE handle, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so larger texts go in pieces of at most 1 GiB: 2.5 GiB
        // is written as 1, 1 and 0.5. The loop advances by what was really written, and an empty
        // text succeeds without a call.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle, data, chunk, &done, nullptr)) {
            return false;
        }
        data += done;
        left -= done;
    }
    return true;
}

} // namespace disk

namespace {

// The handle is not closed by a destructor; whoever receives this must call CloseHandle. `info` is
// a snapshot from the opening, so its size does not follow later writes.
struct OpenedFile {
    HANDLE handle;
    BY_HANDLE_FILE_INFORMATION info;
};

// Opens the regular file at `path`, never what a reparse point there leads to, or throws:
// `failure` when it cannot be opened, the refusal when something else stands there.
OpenedFile OpenRegular(const std::string& path, DWORD access, DWORD disposition,
                       const char* failure) {
    const std::wstring wide = Widen(path);
    // Deletion is not shared, so while the handle is open others can neither delete nor rename the
    // file.
    const HANDLE handle =
        CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // Saved first, because the attribute query below replaces the last error.
        const DWORD cause = GetLastError();
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // There is no handle to ask for a type, so the disk type is passed and only links and
            // folders are recognised. A folder, which cannot be opened this way, is thus named as
            // such instead of as a denied permission.
            const std::string refusal = RefusalFor(attributes, FILE_TYPE_DISK);
            if (!refusal.empty()) {
                throw BatchError(refusal, path);
            }
        }
        throw BatchError(failure + Reason(cause), path);
    }
    OpenedFile opened{handle, {}};
    if (!GetFileInformationByHandle(handle, &opened.info)) {
        const DWORD cause = GetLastError();
        CloseHandle(handle);
        throw BatchError(failure + Reason(cause), path);
    }
    // Asked of the open handle, not of the path, so the answer holds for the very entry that will
    // be written.
    const std::string refusal = RefusalFor(opened.info.dwFileAttributes, GetFileType(handle));
    if (!refusal.empty()) {
        CloseHandle(handle);
        throw BatchError(refusal, path);
    }
    return opened;
}

bool LongPathsEnabled() {
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value that is missing or cannot be read counts as not enabled, which leaves the shorter
    // limit in force.
    return RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\FileSystem",
                        L"LongPathsEnabled", RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS &&
           value == 1;
}

} // namespace

void DiskFileSystem::write(const std::string& path, const std::string& text, WriteMode mode,
                           TextEncoding encoding) {
    std::string bytes;
    if (encoding == TextEncoding::Bytes) {
        bytes = text;
    } else if (!Encode(text, CodePageOf(encoding), bytes)) {
        // Thrown before the file is opened, so a text that cannot be encoded leaves an existing
        // file as it was.
        throw BatchError("The system's code page cannot write a name into", path);
    }
    // OPEN_ALWAYS makes a missing file but keeps the content of an existing one; cutting it has to
    // wait until OpenRegular has accepted what stands there.
    const OpenedFile file =
        OpenRegular(path, GENERIC_WRITE, OPEN_ALWAYS, "Cannot open the file for writing");
    // Both halves count: a file of exactly 4 GiB has a low half of 0 and a high half of 1.
    const bool hasBytes = file.info.nFileSizeHigh != 0 || file.info.nFileSizeLow != 0;
    bool placed = true;
    if (mode == WriteMode::Create && hasBytes) {
        // Cuts at the file pointer, which is still 0 on a fresh handle, so the file is emptied.
        placed = SetEndOfFile(file.handle) != 0;
    } else if (mode == WriteMode::Append && hasBytes) {
        LARGE_INTEGER zero{};
        placed = SetFilePointerEx(file.handle, zero, nullptr, FILE_END) != 0;
    }
    // The write is skipped when placing failed, but the handle is closed either way before
    // anything is thrown.
    const bool written = placed && WriteAll(file.handle, bytes);
    const bool closed = CloseHandle(file.handle) != 0;
    if (!written || !closed) {
        throw BatchError("Cannot write the file", path);
    }
}

std::optional<FileStamp> DiskFileSystem::stamp(const std::string& path) const {
    std::error_code error;
    const fs::path native = disk::DiskPath(path);
    if (path.empty() || !fs::is_regular_file(native, error)) {
        return std::nullopt;
    }
    const auto size = fs::file_size(native, error);
    const auto modified = fs::last_write_time(native, error);
    if (error) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::uint64_t>(size),
                     static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                   modified.time_since_epoch())
                                                   .count())};
}

void DiskFileSystem::makeExecutable(const std::string& path) {
    // Windows runs a file by its name; all there is to do is let the owner change it, as
    // every other system's executable bits do.
    const OpenedFile file = OpenRegular(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                        OPEN_EXISTING, "Cannot make the script executable");
    bool changed = true;
    if ((file.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        FILE_BASIC_INFO basic{};
        // Clears the read-only bit alone; the times left at zero in `basic` tell the system to
        // keep them.
        basic.FileAttributes = file.info.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
        // Zero would mean "leave the attributes alone". A file whose only attribute is read-only
        // (0x1) ends up at 0 here, so it needs FILE_ATTRIBUTE_NORMAL for the bit to go.
        if (basic.FileAttributes == 0) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        }
        changed = SetFileInformationByHandle(file.handle, FileBasicInfo, &basic, sizeof basic);
    }
    const DWORD cause = GetLastError();
    CloseHandle(file.handle);
    if (!changed) {
        throw BatchError("Cannot make the script executable" + Reason(cause), path);
    }
}

bool DiskFileSystem::canEncode(const std::string& text, TextEncoding encoding) const {
    std::string ignored;
    return Encode(text, CodePageOf(encoding), ignored);
}

void DiskFileSystem::rename(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // which could be seen half done.
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        throw BatchError(
            "Cannot put \"" + from + "\" in the place of the file" + Reason(GetLastError()), to);
    }
}

void DiskFileSystem::replace(const std::string& from, const std::string& to) {
    const DWORD attributes = GetFileAttributesW(Widen(to).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const std::string refusal = RefusalFor(attributes, FILE_TYPE_DISK);
        if (!refusal.empty()) {
            throw BatchError(refusal, to);
        }
    }
    rename(from, to);
}

void DiskFileSystem::remove(const std::string& path) {
    const std::wstring wide = Widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A link to a folder is a folder entry of its own, which only RemoveDirectoryW takes.
    const bool folderLink =
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // DeleteFileW removes a link to a file, not its target. An ordinary folder also goes to it and
    // fails, so folders with content are never removed here.
    if (folderLink ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())) {
        return;
    }
    const DWORD cause = GetLastError();
    // A file already gone counts as removed, so callers need not check first.
    if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND) {
        throw BatchError("Cannot remove the file" + Reason(cause), path);
    }
}

std::string DiskFileSystem::folderIdentity(const std::string& folder) const {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all. Links are followed here,
    // so a folder reached by a link and by its own path gives the same identity.
    const HANDLE handle = CreateFileW(Widen(folder).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder.empty() || handle == INVALID_HANDLE_VALUE) {
        throw BatchError("Cannot read the folder", folder);
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    // The flag opens plain files too, so the attribute decides whether this is a folder.
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw BatchError("Cannot read the folder", folder);
    }
    char text[40];
    // Volume serial, then the two halves of the file index, zero-padded so that different pairs
    // cannot run together: serial 1a2b3c4d with halves 1 and 2f gives "1a2b3c4d:000000010000002f",
    // 25 characters.
    std::snprintf(text, sizeof text, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber,
                  info.nFileIndexHigh, info.nFileIndexLow);
    return text;
}

bool DiskFileSystem::isSymbolicLink(const std::string& path) const {
    const DWORD attributes = GetFileAttributesW(Widen(WithoutTrailingSeparators(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

PathLimits DiskFileSystem::pathLimits() const {
    // The limits count UTF-16 units without the ending NUL: MAX_PATH (260) holds 259 of them,
    // and a system with long paths enabled takes 32767 with the NUL.
    return {255, LongPathsEnabled() ? 32766u : MAX_PATH - 1u};
}

// Measures in the unit pathLimits uses: "é" is two bytes in UTF-8 but counts 1, and a character
// beyond U+FFFF takes four bytes and counts 2.
std::size_t DiskFileSystem::measureName(std::string_view utf8) const {
    return Widen(std::string(utf8)).size();
}

std::size_t DiskFileSystem::measurePath(std::string_view utf8) const {
    return Widen(std::string(utf8)).size();
}

} // namespace quarvel
