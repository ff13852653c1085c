// quarvel-stack OUTPUT.vrt DATE=FILE...: a stack of dates, as the scripts' last step writes it.
#include "stack/StackVrt.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const std::string usage = "usage: quarvel-stack OUTPUT.vrt DATE=FILE.tif [DATE=FILE.tif]...\n"
                              "Writes a VRT whose band k is band 1 of the k-th FILE, described "
                              "by its DATE, in the order given.\n"
                              "  -h, --help  this text\n";
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    // At least one DATE=FILE must follow the output. Exit code 2 stands for a wrong command line,
    // 1 for a stack that could not be written.
    if (argc < 3) {
        std::cerr << usage;
        return 2;
    }
    quarvel::Stack stack;
    stack.path = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // Splits at the first equals sign, so a file name may hold more of them:
        // "2009-01-01=a=b.tif" gives the date 2009-01-01 and the file a=b.tif. An empty date or
        // file is refused, but the date's form is not checked.
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size()) {
            std::cerr << "quarvel-stack: \"" << argument << "\" is not DATE=FILE\n" << usage;
            return 2;
        }
        stack.bands.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    }
    try {
        quarvel::WriteStackVrt(stack);
    } catch (const quarvel::StackError& error) {
        std::cerr << "quarvel-stack: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
