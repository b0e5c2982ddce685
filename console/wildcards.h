// Wildcard arguments as Windows users expect them. Windows' shells hand "wads\*.wad" to
// the program as it is written; the program expands it itself, as the shells of other
// systems do for theirs: the matching names of that folder, in alphabetical order, each
// with the folder as it was written. A pattern that matches nothing is kept as given,
// so that the missing-file message names it.
// Plain logic over a folder listing that the caller gives; main.cpp lists folders with
// the system's calls on Windows, and does not expand anything elsewhere.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvanel {

// Whether `name` matches `pattern`: "*" stands for any run of characters, "?" for one
// character (a whole UTF-8 sequence), and ASCII letters match without regard to case, as
// Windows' own matching does. A pattern ending in ".*" also matches the name without a
// dot ("*.*" is every name, "readme.*" matches readme).
bool matchesWildcard(std::string_view pattern, std::string_view name);

// Lists the names in a folder ("" for the current one, otherwise as written, ending in
// its separator), "." and ".." excluded; nothing when the folder cannot be listed.
using FolderLister = std::function<std::optional<std::vector<std::string>>(const std::string& folder)>;

// Expands every argument after the program name that has "*" or "?" in its last
// component, other than an option (it begins with "-") and "/?" (the help). Only the last
// component is a pattern; the folder before it is taken as written. Matches are sorted
// by name without regard to ASCII case, then byte by byte.
std::vector<std::string> expandWildcards(const std::vector<std::string>& args, const FolderLister& listFolder);

} // namespace torvanel
