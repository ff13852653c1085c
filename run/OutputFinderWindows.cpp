#include "run/OutputFinder.h"

#include "core/BatchError.h"
#include "core/WindowsText.h"
#include "run/JobRunner.h"

#include <windows.h>

namespace quarvel {

namespace {

class WindowsOutputFinder : public OutputFinder {
public:
    std::vector<std::string> find(const std::string& folder,
                                  const std::string& pattern) const override {
        WIN32_FIND_DATAW data{};
        const std::wstring query = Widen(folder + "\\" + pattern);
        HANDLE search = FindFirstFileExW(query.c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        std::vector<std::string> found;
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD cause = GetLastError();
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
};

} // namespace

std::unique_ptr<OutputFinder> MakeDiskOutputFinder() {
    return std::make_unique<WindowsOutputFinder>();
}

} // namespace quarvel
