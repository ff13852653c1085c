#pragma once

#include <string>
#include <variant>
#include <vector>

namespace quarvel {

// MRT's resample: resample -p PARAMETER_FILE -g LOG.
struct Resample {
    std::string program;
    std::string parameterFile;
    std::string log;
};

// MRT's mosaic: mrtmosaic -i LIST -s SUBSET -o OUTPUT.
struct Mosaic {
    std::string program;
    std::string list;
    std::string subset;
    std::string output;
};

// The file at `path` deleted; no program runs.
struct Remove {
    std::string path;
};

// `program` started with `arguments`, each passed to it as one argument.
struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// What one step of a job does. The script writers render each kind as their dialect says; a
// runner starts its program, or deletes the file of a Remove.
using Step = std::variant<Resample, Mosaic, Remove, Command>;

// The visits of std::visit, one per kind: std::visit(Overloaded{[](const Remove&) {...}, ...}).
template <typename... Visits> struct Overloaded : Visits... { using Visits::operator()...; };
template <typename... Visits> Overloaded(Visits...) -> Overloaded<Visits...>;

// `step` made a `Kind`, keeping its room when it is one already, for steps made again and
// again into the same scratch.
template <typename Kind> Kind& Become(Step& step) {
    if (Kind* kind = std::get_if<Kind>(&step)) {
        return *kind;
    }
    return step.emplace<Kind>();
}

// The program a step starts; empty for Remove.
const std::string& ProgramOf(const Step& step);
// The arguments the step's program is started with, in order: "-p", the parameter file,
// "-g", the log for Resample; "-i", the list, "-s", the subset, "-o", the output for Mosaic;
// the path for Remove.
std::vector<std::string> ArgumentsOf(const Step& step);

} // namespace quarvel
