// Where --iwad=NAME is found: a name without a folder is looked for, as ports look for
// an IWAD, in the current folder, then in DOOMWADDIR, then in each folder of
// DOOMWADPATH (separated by ";" on Windows, ":" elsewhere), in that order.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace torvanel {

// The environment, as a lookup of one variable (unset: nullopt).
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// The path of the first existing file of that name, or `name` itself when it names a
// folder or is found nowhere (the caller reports it missing).
std::string findIwad(const std::string& name, const Environment& environment = processEnvironment);

} // namespace torvanel
