/*
 * Gives the program and the argument list of a step by visiting its variant; a Remove runs no
 * program, so its program is empty and its path is the only argument.
 */
#include "core/plan/Step.h"

namespace quarvel {

const std::string& ProgramOf(const Step& step) {
    // The result is a reference, so the empty name must be static to outlive the call; the other
    // references last only as long as the step. The spelled-out return types keep the lambdas from
    // returning copies.
    static const std::string none;
    return std::visit(Overloaded{[](const Remove&) -> const std::string& { return none; },
                                 [](const auto& run) -> const std::string& { return run.program; }},
                      step);
}

std::vector<std::string> ArgumentsOf(const Step& step) {
    return std::visit(Overloaded{
                          [](const Resample& s) {
                              return std::vector<std::string>{"-p", s.parameterFile, "-g", s.log};
                          },
                          [](const Mosaic& s) {
                              return std::vector<std::string>{"-i",     s.list, "-s",
                                                              s.subset, "-o",   s.output};
                          },
                          [](const Remove& s) { return std::vector<std::string>{s.path}; },
                          [](const Command& s) { return s.arguments; },
                      },
                      step);
}

} // namespace quarvel
