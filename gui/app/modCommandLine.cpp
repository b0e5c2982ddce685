/*
 * Sorts the arguments in one pass from left to right into PWADs, a request for help or version, or
 * an error, and supplies the texts for the two requests.
 */
#include "modCommandLine.h"

#ifndef TORVANEL_VERSION
// Used when the build does not define a version.
#define TORVANEL_VERSION "unknown"
#endif

clsCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
    clsCommandLine line;
    bool options = true;
    for (const std::string& argument : Arguments) {
        if (options && argument == "--") {
            // Only the first "--" is dropped; a second one is taken as a PWAD.
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            // Replaces an earlier error, so "--bad --help" still gives Help.
            if (line.What != clsCommandLine::Version) line.What = clsCommandLine::Help;
            return line;
        } else if (options && argument == "--version") {
            line.What = clsCommandLine::Version;
            return line;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // Only the first unknown option is reported, and reading goes on. A lone "-" is a
            // PWAD.
            if (line.What == clsCommandLine::Run) {
                line.What = clsCommandLine::Error;
                line.Message = "unknown option " + argument;
            }
        } else {
            line.PWADs.push_back(argument);
        }
    }
    return line;
}

std::string UsageText() {
    return "Usage: torvanel-gui [OPTION]... [PWAD]...\n"
           "Merges the resources and maps of Doom-engine WAD files into one PWAD, in a window.\n"
           "The PWADs given fill the window's list of WAD files, in order.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "  --             take every later argument as a PWAD\n"
           "\n"
           "Qt's own options (such as -style NAME) are taken as well.\n";
}

std::string VersionText() { return std::string("torvanel-gui ") + TORVANEL_VERSION + "\n"; }
