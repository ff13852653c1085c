#pragma once

#include "core/RunSettings.h"

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options given to quarvel-batch, by the names the option table declares. An option that
// was not given stays absent, so that a caller can tell a value from a default (stored choices
// fill the gaps with --from-settings). Asking for a name the table does not declare is a
// std::logic_error.
class CommandLineOptions {
public:
    bool given(const std::string& name) const;
    // The value as given; nothing when the option was not given.
    std::optional<std::string> text(const std::string& name) const;
    // The value of a checked whole number (--jobs) or number (--job-timeout).
    std::optional<std::size_t> wholeNumber(const std::string& name) const;
    std::optional<double> number(const std::string& name) const;

    void set(const std::string& name, std::string value);

private:
    std::map<std::string, std::string> given_;
};

// Reads the arguments after the program name; each text is taken exactly as given. Throws
// UsageError for an unknown option, a missing or unwanted value and a value the option's
// check refuses.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// Throws UsageError when an option is given without the one it goes with.
void CheckOptionsGoTogether(const CommandLineOptions& options);
// Throws UsageError when a required option is missing.
void CheckRequiredOptions(const CommandLineOptions& options);
// Throws UsageError when two options that exclude each other are both given.
void CheckExclusions(const CommandLineOptions& options);

// Applies the given options over `start` (the windows' initial state, or what the stored
// settings restore), the way the windows would have been set.
RunSettings ApplyOptions(const CommandLineOptions& options, RunSettings start);

} // namespace quarvel
