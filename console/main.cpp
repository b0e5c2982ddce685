#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "mergerun.h"

int main(int argc, char** argv) {
    torvanel::installSignalHandlers();
    torvanel::Console console = torvanel::initConsole();
    std::vector<std::string> args(argv, argv + argc);
    return torvanel::runMerge(std::move(args), console, std::cerr, std::cin);
}
