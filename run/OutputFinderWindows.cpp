/*
 * Searches folders and checks TIFF files through the Windows API, with paths widened for the calls
 * and names narrowed back to UTF-8. find() lets the system preselect entries by the pattern and
 * then applies MatchesPattern itself; the inherited any() goes through it. tiffProblem() opens the
 * file and gives TiffProblem a callback that reads at chosen offsets.
 */
#include "run/OutputFinder.h"

#include "core/BatchError.h"
#include "core/disk/WindowsText.h"
#include "run/JobRunner.h"
#include "run/TiffCheck.h"

#include <windows.h>

#include <algorithm>

namespace quarvel {

namespace {

class WindowsOutputFinder : public OutputFinder {
public:
    std::vector<std::string> find(const std::string& folder,
                                  const std::string& pattern) const override {
        WIN32_FIND_DATAW data{};
        const std::wstring query = Widen(folder + "\\" + pattern);
        // The basic level leaves out the short names, and the large fetch uses a bigger buffer for
        // each directory query, which helps in folders of many files.
        HANDLE search = FindFirstFileExW(query.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        std::vector<std::string> found;
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
            // The folder was searched and nothing fits the pattern, which is an empty result;
            // another cause, such as a missing folder, throws.
            if (cause == ERROR_FILE_NOT_FOUND) {
                return found;
            }
            throw BatchError("Cannot read the folder (error " + std::to_string(cause) + ")",
                             folder);
        }
        do {
            const std::string name = Narrow(data.cFileName, CP_UTF8);
            // The system's own matching also looks at short 8.3 names; only the long name
            // counts.
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                MatchesPattern(name, pattern)) {
                found.push_back(name);
            }
        } while (FindNextFileW(search, &data));
        FindClose(search);
        return found;
    }

    std::string tiffProblem(const std::string& folder, const std::string& name) const override {
        // Sharing all access lets other programs go on writing, renaming or deleting the file
        // while it is open here.
        HANDLE file = CreateFileW(Widen(folder + "\\" + name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size{};
        if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
            // Saved before CloseHandle, which may overwrite the last error.
            const DWORD cause = GetLastError();
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
            }
            return "it cannot be read (error " + std::to_string(cause) + ")";
        }
        std::string problem =
            TiffProblem(static_cast<std::uint64_t>(size.QuadPart),
                        [file](std::uint64_t offset, char* into, std::size_t count) {
                            std::size_t got = 0;
                            while (got < count) {
                                OVERLAPPED at{};
                                // The 64-bit position is split into two 32-bit halves: 0x140000000
                                // (5 GiB) gives Offset 0x40000000 and OffsetHigh 1.
                                at.Offset = static_cast<DWORD>((offset + got) & 0xffffffffULL);
                                at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
                                DWORD n = 0;
                                const DWORD ask =
                                    static_cast<DWORD>(std::min<std::size_t>(count - got, 1 << 30));
                                // Reading at or past the end, like a failure, stops the loop and
                                // leaves got short of count.
                                if (!ReadFile(file, into + got, ask, &n, &at) || n == 0) {
                                    break;
                                }
                                got += n;
                            }
                            return got;
                        });
        CloseHandle(file);
        return problem;
    }
};

} // namespace

std::unique_ptr<OutputFinder> MakeDiskOutputFinder() {
    return std::make_unique<WindowsOutputFinder>();
}

} // namespace quarvel
