/*
 * Turns the arguments into a map from option name to text, checks it and lays it over the run
 * settings. What is special to an option comes from the option table, so the loops here name none.
 * ParseCommandLine fills the map, the functions that check rules between options look at which
 * ones are present, and ApplyOptions runs the table's setters. Wrong input from the user ends in
 * UsageError, a wrong name in the program's own code in std::logic_error.
 */
#include "app/CommandLineOptions.h"

#include "app/OptionTable.h"

#include <limits>

namespace quarvel {

namespace {

// Turns an alias into the declared option, so that -h and --help share one key in the map. Asking
// for a misspelled name throws instead of reading as not given.
const CommandLineOption& Declared(const std::string& name) {
    const CommandLineOption* option = FindCommandLineOption(name);
    if (option == nullptr) {
        throw std::logic_error("no option " + name + " is declared");
    }
    return *option;
}

void CheckValue(const CommandLineOption& option, const std::string& value) {
    if (option.valueProblem) {
        const std::string problem = option.valueProblem(option.name, value);
        if (!problem.empty()) {
            throw UsageError(problem);
        }
    }
}

} // namespace

bool CommandLineOptions::given(const std::string& name) const {
    return given_.count(Declared(name).name) > 0;
}

std::optional<std::string> CommandLineOptions::text(const std::string& name) const {
    const auto found = given_.find(Declared(name).name);
    if (found == given_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The limits here are the widest; a narrower range, such as that of --jobs, holds because
// ParseCommandLine ran the option's check.
std::optional<std::size_t> CommandLineOptions::wholeNumber(const std::string& name) const {
    const std::optional<std::string> value = text(name);
    return value ? ReadWholeNumber(*value, 0, std::numeric_limits<std::size_t>::max())
                 : std::nullopt;
}

std::optional<double> CommandLineOptions::number(const std::string& name) const {
    const std::optional<std::string> value = text(name);
    return value ? ReadNumberAboveZero(*value) : std::nullopt;
}

void CommandLineOptions::set(const std::string& name, std::string value) {
    given_[Declared(name).name] = std::move(value);
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so --crs=a=b gives the name --crs and the value a=b.
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        const CommandLineOption* option = FindCommandLineOption(name);
        if (option == nullptr) {
            throw UsageError("unknown argument \"" + args[i] + "\"");
        }
        if (!option->takesValue()) {
            if (inlineValue) {
                throw UsageError(name + " takes no value");
            }
            options.set(name, {});
            continue;
        }
        if (!inlineValue && i + 1 >= args.size()) {
            throw UsageError(name + " needs a value");
        }
        // The next argument is taken whatever it looks like, which lets --utm-zone -33 through;
        // advancing i keeps it from being read as an option. A repeated option keeps its last
        // value.
        const std::string value = inlineValue ? *inlineValue : args[++i];
        if (!option->checkedAfterReading) {
            CheckValue(*option, value);
        }
        options.set(name, value);
    }
    // These checks wait until all arguments are read, so an unknown argument or a missing value is
    // reported first, and only the last value of a repeated option is checked.
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        if (option.checkedAfterReading && options.given(option.name)) {
            CheckValue(option, *options.text(option.name));
        }
    }
    return options;
}

void CheckOptionsGoTogether(const CommandLineOptions& options) {
    // The options that go with a later option of the table are reported first (--jobs before
    // --settings-file), each group in the table's order.
    const std::vector<CommandLineOption>& table = CommandLineOptionTable();
    for (auto needed = table.rbegin(); needed != table.rend(); ++needed) {
        if (options.given(needed->name)) {
            continue;
        }
        for (const CommandLineOption& option : table) {
            if (option.goesWith == needed->name && options.given(option.name)) {
                throw UsageError(option.name + " goes with " + option.goesWith);
            }
        }
    }
}

void CheckRequiredOptions(const CommandLineOptions& options) {
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        if (!option.requiredUnless.empty() && !options.given(option.requiredUnless) &&
            !options.given(option.name)) {
            throw UsageError(option.name + " is required");
        }
    }
}

void CheckExclusions(const CommandLineOptions& options) {
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        if (!option.excludes.empty() && options.given(option.name) &&
            options.given(option.excludes)) {
            throw UsageError(option.name + " and " + option.excludes + " " +
                             option.excludesBecause + "; give one of them");
        }
    }
}

// Runs in the table's order, not that of the command line: --bands is applied after --product, and
// a missing --pixel-size is filled in after --projection. Options without a setter, such as --run,
// change nothing here.
RunSettings ApplyOptions(const CommandLineOptions& options, RunSettings start) {
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        const std::optional<std::string> value = options.text(option.name);
        if (value && option.apply) {
            option.apply(start, *value);
        } else if (!value && option.applyWhenAbsent) {
            option.applyWhenAbsent(start);
        }
    }
    return start;
}

} // namespace quarvel
