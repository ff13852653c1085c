#pragma once

#include <stdexcept>
#include <string>

namespace quarvel {

// The one failure a run reports: what went wrong, and the path or value it concerns, so that
// the window and the command line show the same message.
class BatchError : public std::runtime_error {
public:
    BatchError(const std::string& what, const std::string& subject)
        : std::runtime_error(what + ": \"" + subject + "\""), what_(what), subject_(subject) {}

    const std::string& problem() const { return what_; }
    const std::string& subject() const { return subject_; }

private:
    std::string what_;
    std::string subject_;
};

} // namespace quarvel
