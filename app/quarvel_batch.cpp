#include "CommandLine.h"

#ifdef QUARVEL_WITH_STORED_SETTINGS
#include "StoredStartingChoices.h"
#endif

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef QUARVEL_WITH_STORED_SETTINGS
    const quarvel::StoredChoicesLoader loadStored = quarvel::LoadStoredStartingChoices;
#else
    const quarvel::StoredChoicesLoader loadStored;
#endif
    return quarvel::RunCommandLine(args, std::cout, std::cerr, loadStored);
}
