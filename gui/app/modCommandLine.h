// modCommandLine: what torvanel-gui takes on its command line.
//
// ParseCommandLine reads the arguments after the program's name: "--help"
// or "-h" and "--version" ask for a text on the standard output and an exit
// without a window (the first of them decides); every other argument that
// does not start with "-" is a PWAD for the list, in order, and after "--"
// every argument is. Any other option is an error (What is Error, Message
// says which). The program looks for help and version before Qt starts, so
// they need no display, and reads the rest after Qt has taken its own
// options (-style, -platform and the like) out of the list.
#pragma once

#include <string>
#include <vector>

struct clsCommandLine {
    enum Action { Run, Help, Version, Error };
    Action What = Run;
    std::vector<std::string> PWADs;
    std::string Message;
};

clsCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

std::string UsageText();
std::string VersionText();
