// The command line of torvanel: the Options record with its defaults, the option
// table, and the parser that takes recognised options (with their values) out of the
// argument list and leaves the program name and the input paths, in order.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvanel {

struct Options {
    std::string output = "merged.wad";
    bool overwrite = false;
    bool quiet = false;
    bool dryRun = false;
    bool spriteFrames = false;
    bool mergeDehacked = false;
    std::string iwad;   // empty: none
    std::string report; // empty: no report
    bool filterPatches = true;
    bool mergeText = true;
    bool sortNs = true;
    bool sortMaps = true;
    bool sortLoose = false;
    bool sortTextures = false;
    bool sortText = true;
    bool renumberMaps = false;
    std::vector<std::string> maps; // --map=INPUT:OLD=NEW, each as given
};

// A parse failure; its message is what the user sees.
struct OptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

extern const char* const helpText;
extern const char* const licenseText;

// The version line of --version: "torvanel 2.2.1".
std::string versionLine();

// `version`: the text is the version line, which a script reads alone (no banner).
enum class ParseResult { proceed, exit, version };

// Fills `options` from `args` (program name first) and removes what it consumed.
// "--license"/"--help" write their text and a newline to `out` and return `exit`;
// "--version" writes the version line and a newline and returns `version`. On Windows
// "/?" is the help too, as the system's own programs take it.
// Throws OptionError with the message for the user.
ParseResult parseOptions(std::vector<std::string>& args, Options& options, std::ostream& out);

} // namespace torvanel
