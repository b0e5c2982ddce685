/*
 * Turns the command line into an Options record, leaving the program name and input paths in the
 * argument list. parseOptions walks a table that pairs option names with receivers, while split
 * cuts an argument into name and value, matches compares the name and parseBool reads flag values.
 * Used arguments are only marked during the walk and removed once nothing unrecognised is left. An
 * exception therefore leaves the list unchanged, though Options may already be partly filled.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <variant>

#include "console.h"

namespace torvanel {

// The defaults quoted here are plain text, so changing an initialiser in Options means editing
// this string too. parseOptions adds the final newline.
const char* const helpText =
    R"(Merges multiple WAD files into one.

Usage: torvanel [input files] [options]

-h, --help     Show this help message.
-l, --license  Display this program's license.
--version      Show the version number.
-q, --quiet    Show only warnings, checks and errors.

Output
-o, --output=path      Set the output WAD filename. Default: merged.wad
-w, --overwrite        Overwrite the output file without asking for
                       confirmation.
-n, --dry-run          Do everything but write: show what would be written.
--report=path          Write a JSON report of what became of every lump.
--iwad=path            The IWAD the output is played over: textures merge over
                       its own, and the checks look for what it holds. A name
                       alone is also looked for in DOOMWADDIR and DOOMWADPATH.
--filter-patches=true  Do not include patch graphic lumps that are not present
                       in any texture definition.
--merge-text=true      Merges text-based lumps together.
--sprite-frames=false  A later input's sprite frame replaces every earlier lump
                       of the rotations it gives, mirrored pairs included.
--merge-dehacked=false Keep every input's DEHACKED patch, in input order, in
                       one DEHACKED lump.

Maps
--renumber-maps=false  A map whose name an earlier input holds gets the next
                       free name of its kind (MAPxx, ExMy) instead of replacing
                       it; its MAPINFO, ZMAPINFO, UMAPINFO and DEHACKED follow.
--map=INPUT:OLD=NEW    Write map OLD of input INPUT as NEW (repeatable).

Sorting
--sort-ns=true         Sort namespaced lumps alphabetically.
--sort-maps=true       Sort maps alphabetically.
--sort-loose=false     Sort loose lumps alphabetically.
--sort-textures=false  Sort textures alphabetically.
--sort-text=true       Sort text lumps alphabetically.)";

const char* const licenseText =
    R"(MIT License

Copyright (c) 2026 The Torvanel developers

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.)";

namespace {

enum class Action { showLicense, showHelp, showVersion };

// The alternative held by the receiver decides the handling: an Action ends parsing, a bool may
// stand without a value, a string or list must have one. The pointers lead into the caller's
// Options.
struct Entry {
    std::string_view names; // the option's names, separated by "|"
    // A list takes every occurrence, in order.
    std::variant<Action, std::string*, bool*, std::vector<std::string>*> receiver;
};

// A missing value differs from an empty one for flags: "--quiet" sets true, while "--quiet=" hands
// parseBool an empty string and throws.
struct Argument {
    std::string name;
    std::optional<std::string> value;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since this form of std::equal reads as many characters of
    // b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string lowered(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits an argument into option name and value; nullopt when it is not an option.
std::optional<Argument> split(const std::string& arg) {
#ifdef _WIN32
    if (arg == "/?")
        return Argument{"?", std::nullopt};
#endif
    if (arg.size() < 2 || arg[0] != '-')
        return std::nullopt;
    // Only the first "=" separates, so "--map=2:MAP01=MAP05" gives the name "map" and the value
    // "2:MAP01=MAP05".
    if (arg[1] == '-') {
        size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return Argument{arg.substr(2), std::nullopt};
        return Argument{arg.substr(2, eq - 2), arg.substr(eq + 1)};
    }
    // A short option is one letter and the rest is its value: "-oout.wad" gives "o" and "out.wad".
    // Flags can't be bundled, as "-qn" is "q" with the value "n".
    std::optional<std::string> value;
    if (arg.size() > 2)
        value = arg.substr(2);
    return Argument{arg.substr(1, 1), value};
}

// Tries each alternative in turn: for "help|h|?" start moves from 0 to 5 to 7, and the last piece,
// having no bar after it, ends the loop.
bool matches(std::string_view names, const std::string& name) {
    size_t start = 0;
    while (start <= names.size()) {
        size_t bar = names.find('|', start);
        std::string_view one = names.substr(start, bar == std::string_view::npos ? names.npos : bar - start);
        if (equalsIgnoringCase(one, name))
            return true;
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return false;
}

bool parseBool(const std::string& value) {
    // Lowering keeps the length, so the offsets 4 and 5 below also fit the original value, from
    // which the error quotes the first extra character in the user's own case.
    std::string v = lowered(value);
    std::string_view rest;
    bool result;
    if (v.starts_with("true")) {
        result = true;
        rest = std::string_view(value).substr(4);
    } else if (v.starts_with("false")) {
        result = false;
        rest = std::string_view(value).substr(5);
    } else {
        throw OptionError("Can't parse string: bool should be case-insensitive 'true' or 'false'");
    }
    if (!rest.empty())
        throw OptionError("Unexpected '" + printable(rest.substr(0, 1)) +
                          "' when converting from type string to type bool");
    return result;
}

} // namespace

std::string versionLine() {
    return "torvanel " + std::to_string(TORVANEL_VERSION_MAJOR) + "." + std::to_string(TORVANEL_VERSION_MINOR) + "." +
           std::to_string(TORVANEL_VERSION_PATCH);
}

ParseResult parseOptions(std::vector<std::string>& args, Options& options, std::ostream& out) {
    if (args.empty())
        throw OptionError("Invalid arguments string passed: program name missing");

    // Entry order is processing order, whatever the order on the command line. The actions come
    // first, so "--help" returns before any other option's value is parsed or found missing.
    const Entry table[] = {
        {"license|l", Action::showLicense},
        {"help|h|?", Action::showHelp},
        {"version", Action::showVersion},
        {"output|o", &options.output},
        {"overwrite|w", &options.overwrite},
        {"quiet|q", &options.quiet},
        {"dry-run|n", &options.dryRun},
        {"report", &options.report},
        {"sprite-frames", &options.spriteFrames},
        {"merge-dehacked", &options.mergeDehacked},
        {"iwad", &options.iwad},
        {"filter-patches", &options.filterPatches},
        {"merge-text", &options.mergeText},
        {"sort-ns", &options.sortNs},
        {"sort-maps", &options.sortMaps},
        {"sort-loose", &options.sortLoose},
        {"sort-textures", &options.sortTextures},
        {"sort-text", &options.sortText},
        {"renumber-maps", &options.renumberMaps},
        {"map", &options.maps},
    };

    // Consumed arguments are marked and all removed at the end, in one pass: removing
    // each one as it is taken would move the rest of the list every time, and a command
    // line of many options would take quadratic time. The arguments left unmarked are
    // the list as it stands.
    std::vector<bool> taken(args.size(), false);
    // Gives the first unmarked index at or after i, or args.size() when none is left.
    auto nextLeft = [&](size_t i) {
        while (i < args.size() && taken[i])
            ++i;
        return i;
    };

    for (const Entry& entry : table) {
        // Starts at 1 to pass over the program name, and stops at "--" so that what follows is
        // left as input paths.
        for (size_t i = nextLeft(1); i < args.size() && args[i] != "--"; i = nextLeft(i + 1)) {
            std::optional<Argument> arg = split(args[i]);
            if (!arg || !matches(entry.names, arg->name))
                continue;
            taken[i] = true;

            if (const Action* action = std::get_if<Action>(&entry.receiver)) {
                if (*action == Action::showVersion) {
                    out << versionLine() << '\n';
                    return ParseResult::version;
                }
                out << (*action == Action::showLicense ? licenseText : helpText) << '\n';
                return ParseResult::exit;
            }
            if (bool* const* flag = std::get_if<bool*>(&entry.receiver)) {
                **flag = arg->value ? parseBool(*arg->value) : true;
                break; // a bool option is taken once; a repeat is left over as unrecognised
            }
            std::string value;
            // An empty inline value counts as none: "--output= a.wad" takes "a.wad".
            if (arg->value && !arg->value->empty()) {
                value = *arg->value;
            } else {
                // The next unmarked argument becomes the value, even if it starts with a dash.
                // Table order shows here: "--report --quiet r.json" yields "r.json", because quiet
                // was already taken, but "--output --quiet" yields "--quiet", because output is
                // handled first.
                size_t next = nextLeft(i + 1);
                if (next >= args.size())
                    throw OptionError("Missing value for argument " + printable(args[i]) + ".");
                value = args[next];
                taken[next] = true;
            }
            if (auto* const* list = std::get_if<std::vector<std::string>*>(&entry.receiver))
                (*list)->push_back(std::move(value));
            else
                *std::get<std::string*>(entry.receiver) = std::move(value);
            // every occurrence of a string option is taken; the last one decides
        }
    }

    // Must follow the table walk, as only then is an unmarked dash argument known to belong to no
    // entry. The first "--" is removed and ends the check, so later paths may start with a dash.
    for (size_t i = nextLeft(1); i < args.size(); i = nextLeft(i + 1)) {
        if (args[i] == "--") {
            taken[i] = true;
            break;
        }
        if (args[i].starts_with("-"))
            throw OptionError("Unrecognized option " + printable(args[i]));
    }

    // Closes the gaps in one pass, keeping order: with indexes 1, 3 and 4 of six taken, 0 stays, 2
    // moves to 1, 5 moves to 2, and kept ends at 3.
    size_t kept = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (taken[i])
            continue;
        // Skips moving a string onto itself, which could lose its contents.
        if (kept != i)
            args[kept] = std::move(args[i]);
        ++kept;
    }
    args.resize(kept);
    return ParseResult::proceed;
}

} // namespace torvanel
