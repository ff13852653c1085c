#include "run/OutputFinder.h"

#include "run/JobRunner.h"
#include "run/TiffCheck.h"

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

std::string ListingOutputFinder::tiffProblem(const std::string& folder,
                                             const std::string& name) const {
    const std::optional<std::string> bytes = fs_.read(folder + separator + name);
    return bytes ? TiffProblemOf(*bytes) : "it is not there";
}

} // namespace quarvel
