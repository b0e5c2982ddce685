// The whole life of one torvanel run, from the banner to the exit status: options,
// input and output checks, the overwrite question, then the phases: reading every input
// and handing it to the content lists in their fixed order, refusing to replace an input
// that could not be read, finishing (patch names, filter, sorts), assembling the output
// and saving it.
// Progress goes to the console (standard output), errors and the question to `err`,
// the answer is read from `in`. Nothing here calls exit: the status is returned.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "console.h"
#include "namespacelist.h"

namespace torvanel {

// The project's version, as the build gives it.
constexpr int versionMajor = TORVANEL_VERSION_MAJOR, versionMinor = TORVANEL_VERSION_MINOR,
              versionPatch = TORVANEL_VERSION_PATCH;

// What the caller does once the run returns.
enum class AfterRun {
    goesOn,     // the run's state is freed before it returns
    endsProcess // the process ends at once: the run leaves its inputs, lists and lumps for
                // the system to reclaim, which it does faster than freeing them one by one
};

// Runs the merge; `args` holds the program name first. Returns 0, -1 or 1.
int runMerge(std::vector<std::string> args, Console& console, std::ostream& err, std::istream& in,
             AfterRun after = AfterRun::goesOn);

// The input checks: true when there are at least two inputs and every path names
// something; otherwise writes the errors to `err` and returns false.
bool checkInputs(const std::vector<std::string>& inputs, std::ostream& err);

// Reads one line; only "y" or "Y" accepts, any other line declines. Nothing when the
// input ends before a line could be read: there is no one to answer.
std::optional<bool> askOverwrite(std::istream& in);

// Keeps in the namespace only the lumps whose names occur in `patchNames`.
// Each lump left out is noted in `record`, when given.
void filterPatches(Namespace& ns, std::span<const LumpName> patchNames, Console& console,
                   MergeRecord* record = nullptr);

} // namespace torvanel
