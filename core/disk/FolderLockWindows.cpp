#include "core/disk/DiskFileSystem.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystemShared.h"
#include "core/disk/DiskFileSystemWindows.h"
#include "core/disk/WindowsText.h"

#include <ctime>

#include <windows.h>

namespace quarvel {

using namespace disk;

namespace {

std::string ReadHolder(HANDLE handle) {
    char buffer[512];
    OVERLAPPED start{};
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, &start)) {
        got = 0;
    }
    return std::string(buffer, got);
}

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) {
        return "an unknown host";
    }
    return Narrow(std::wstring(name, size), CP_UTF8);
}

std::string CurrentHolder() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    std::tm utc{};
    utc.tm_year = now.wYear - 1900;
    utc.tm_mon = now.wMonth - 1;
    utc.tm_mday = now.wDay;
    utc.tm_hour = now.wHour;
    utc.tm_min = now.wMinute;
    utc.tm_sec = now.wSecond;
    return HolderLine(GetCurrentProcessId(), HostName(), utc) + "\r\n";
}

// The byte that a holder locks: far beyond the holder line, so that locking it keeps nobody
// from reading the line.
constexpr DWORD LockedByteHigh = 0x7fffffff;

bool LockHeld(HANDLE handle) {
    OVERLAPPED at{};
    at.OffsetHigh = LockedByteHigh;
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
           0;
}

// Whether the file is on its way out: a holder giving the lock back deleted it after it was
// opened here.
bool DeletePending(HANDLE handle) {
    FILE_STANDARD_INFO standard{};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
           standard.DeletePending;
}

} // namespace

std::unique_ptr<FolderLock> DiskFileSystem::lockFolder(const std::string& folder) {
    const std::string lockPath = LockPathIn(folder);
    const std::wstring wide = Widen(lockPath);
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Shared for everything, so that anyone can read the holder line; the lock is the
        // byte range, which the system gives back when the process ends however it ends.
        const HANDLE handle =
            CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES &&
                !RefusalFor(attributes, FILE_TYPE_DISK).empty()) {
                throw BatchError(RefusalFor(attributes, FILE_TYPE_DISK), lockPath);
            }
            if (cause == ERROR_ACCESS_DENIED && attributes == INVALID_FILE_ATTRIBUTES) {
                Sleep(10); // a holder is giving it back: its file is still on its way out
                continue;
            }
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        BY_HANDLE_FILE_INFORMATION info;
        const std::string refusal = GetFileInformationByHandle(handle, &info)
                                        ? RefusalFor(info.dwFileAttributes, GetFileType(handle))
                                        : OtherRefusal("an entry of unknown kind");
        if (!refusal.empty()) {
            CloseHandle(handle);
            throw BatchError(refusal, lockPath);
        }
        if (!LockHeld(handle)) {
            const std::string content = ReadHolder(handle);
            CloseHandle(handle);
            RefuseLock(content, folder);
        }
        if (DeletePending(handle)) {
            CloseHandle(handle);
            continue;
        }
        // Anything already there was left by a run that ended without giving the lock back.
        const std::string holder = CurrentHolder();
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(handle, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(handle) ||
            !WriteAll(handle, holder)) {
            const DWORD cause = GetLastError();
            DeleteFileW(wide.c_str());
            CloseHandle(handle);
            throw BatchError("Cannot lock the folder" + Reason(cause), folder);
        }
        // Deleted while the lock is still held, so that no other run's lock file goes instead.
        return std::make_unique<FolderLock>([handle, wide] {
            DeleteFileW(wide.c_str());
            CloseHandle(handle);
        });
    }
    throw BatchError("Cannot lock the folder (other runs keep taking it)", folder);
}

} // namespace quarvel
