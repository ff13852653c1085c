#include "Arguments.h"
#include "CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    const quarvel::Utf8Console console;
    return quarvel::RunCommandLine(quarvel::ProgramArguments(argc, argv), std::cout, std::cerr, {});
}
