#include "run/OutputFinder.h"

#include "run/JobRunner.h"

namespace quarvel {

std::vector<std::string> ListingOutputFinder::find(const std::string& folder,
                                                   const std::string& pattern) const {
    std::vector<std::string> found;
    for (const std::string& name : fs_.files(folder)) {
        if (MatchesPattern(name, pattern)) {
            found.push_back(name);
        }
    }
    return found;
}

} // namespace quarvel
