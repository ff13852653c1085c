#pragma once

#include "core/GranuleError.h"
#include "core/GranuleInfo.h"

#include <memory>
#include <string>

namespace quarvel {

// What a granule read to without an exception: its metadata, which may be shared with the
// answers for other granules, or, when `info` is null, why it could not be read.
struct GranuleAnswer {
    std::shared_ptr<const GranuleInfo> info;
    GranuleError::Reason reason = GranuleError::Reason::CannotOpen;
    std::string detail;
};

// Reads what a granule holds without changing it. Whoever needs the layers of a granule takes
// a reader, so that a test can hand in one that answers from a table.
class GranuleReader {
public:
    virtual ~GranuleReader() = default;

    // Throws GranuleError, naming the file, when it cannot be read as an HDF-EOS grid granule.
    virtual GranuleInfo read(const std::string& path) const = 0;

    // The same as an answer, for callers that read many granules of which many may fail (a
    // folder of broken downloads): a reader that keeps its answers gives them without a copy
    // of the metadata or an exception per granule.
    virtual GranuleAnswer answer(const std::string& path) const {
        GranuleAnswer answered;
        try {
            answered.info = std::make_shared<const GranuleInfo>(read(path));
        } catch (const GranuleError& error) {
            answered.reason = error.reason();
            answered.detail = error.detail();
        }
        return answered;
    }
};

} // namespace quarvel
