#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "mergerun.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int run(std::vector<std::string> args) {
    torvanel::installSignalHandlers();
    torvanel::Console console = torvanel::initConsole();
    return torvanel::runMerge(std::move(args), console, std::cerr, std::cin, torvanel::AfterRun::endsProcess);
}

} // namespace

#ifdef _WIN32
// The arguments as the system hands them over, in UTF-16, and so in UTF-8 here: any file
// name can be given, whatever the code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        int n = ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<size_t>(n > 0 ? n : 1), '\0');
        if (n > 0)
            ::WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
        arg.pop_back(); // the terminating zero
        args.push_back(std::move(arg));
    }
    return run(std::move(args));
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
