#pragma once

#include "core/RunSettings.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// How the bash completion completes an option's value.
enum class ValueCompletion { Nothing, Folder, File, Choices };

// One option of quarvel-batch, declared once: what the parser takes, what the usage text shows,
// what the checks ask of it and what the bash completion offers. Each setter returns the
// option, so that a row of the table reads as one expression.
struct CommandLineOption {
    std::string name;      // "--jobs"
    std::string alias;     // "-h", shown before the name
    std::string valueName; // "N" in the usage text; empty: a flag, which takes no value
    std::vector<std::string> help;
    // The usage text shows it on one line with the option after it, whose help serves both.
    bool sharesLineWithNext = false;
    // The words the value must be one of; also what the completion offers.
    std::vector<std::string> choices;
    // What is wrong with a value, or the empty text; receives the option's name.
    std::function<std::string(const std::string& name, const std::string& value)> valueProblem;
    // The value is checked once the whole line is read rather than as it is read.
    bool checkedAfterReading = false;
    std::string goesWith;        // given without this option, a usage error
    std::string excludes;        // given with this option, a usage error ...
    std::string excludesBecause; // ... saying why
    std::string requiredUnless;  // required unless this option is given
    ValueCompletion completion = ValueCompletion::Nothing;
    // What the option sets in the settings of a run, and what its absence does.
    std::function<void(RunSettings& settings, const std::string& value)> apply;
    std::function<void(RunSettings& settings)> applyWhenAbsent;

    bool takesValue() const { return !valueName.empty(); }

    CommandLineOption& shownAs(std::string shortName);
    CommandLineOption& explainedBy(std::vector<std::string> lines);
    CommandLineOption& onTheLineOfTheNext();
    CommandLineOption& oneOf(std::vector<std::string> words);
    CommandLineOption&
    checkedBy(std::function<std::string(const std::string& name, const std::string& value)> check);
    CommandLineOption& checkedAtTheEnd();
    CommandLineOption& goingWith(std::string option);
    CommandLineOption& excluding(std::string option, std::string because);
    CommandLineOption& requiredWithout(std::string option);
    CommandLineOption& completing(ValueCompletion kind);
    CommandLineOption& applying(std::function<void(RunSettings&, const std::string&)> set);
    CommandLineOption& applyingWhenAbsent(std::function<void(RunSettings&)> set);
};

// Every option in the order the usage text lists them.
const std::vector<CommandLineOption>& CommandLineOptionTable();

// The number values: a whole number from `least` to `most` (digits only), and a finite number
// above 0; nothing for any other text.
std::optional<std::size_t> ReadWholeNumber(const std::string& text, std::size_t least,
                                           std::size_t most);
std::optional<double> ReadNumberAboveZero(const std::string& text);

// The option called `name` (its name or its alias), or nullptr.
const CommandLineOption* FindCommandLineOption(const std::string& name);

} // namespace quarvel
