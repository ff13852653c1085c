#pragma once

#include "core/plan/Plan.h"

#include <vector>

namespace quarvel::test {

// The folder's files as the run writes them (ForEachFile), each with its text.
inline std::vector<PlannedFile> WrittenFiles(const Plan& plan, std::size_t folder) {
    std::vector<PlannedFile> files;
    PlannedFile file;
    ForEachFile(plan, folder, true, file,
                [&files](const PlannedFile& each) { files.push_back(each); });
    return files;
}

} // namespace quarvel::test
