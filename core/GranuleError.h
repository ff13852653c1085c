#pragma once

#include <stdexcept>
#include <string>

namespace quarvel {

// A granule that cannot be read: why, which file, and what the reading library said.
class GranuleError : public std::runtime_error {
public:
    enum class Reason {
        // Missing, unreadable, or not an HDF4 file at all.
        CannotOpen,
        // An HDF4 file without any HDF-EOS grid field.
        NotHdfEosGrid,
        // Listed a field that could then not be opened.
        UnreadableLayer,
    };

    GranuleError(Reason reason, const std::string& path, const std::string& detail = {})
        : std::runtime_error(Describe(reason) + ": \"" + path + "\"" +
                             (detail.empty() ? "" : " (" + detail + ")")),
          reason_(reason), path_(path), detail_(detail) {}

    Reason reason() const { return reason_; }
    const std::string& path() const { return path_; }
    // The reading library's own words, or empty.
    const std::string& detail() const { return detail_; }

    static std::string Describe(Reason reason) {
        switch (reason) {
        case Reason::CannotOpen:
            return "cannot open the granule as an HDF file";
        case Reason::NotHdfEosGrid:
            return "the granule holds no HDF-EOS grid";
        case Reason::UnreadableLayer:
            return "cannot read a layer of the granule";
        }
        return "cannot read the granule";
    }

private:
    Reason reason_;
    std::string path_;
    std::string detail_;
};

} // namespace quarvel
