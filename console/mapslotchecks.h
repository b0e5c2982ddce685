// Checks of where the merged maps stand: names that no level sequence of the engines
// leads to, and maps whose music or sky came from the slot they left. Each finding names
// the maps, where each came from, and the remedy; the run prints it as a "Check: " line.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "maplist.h"
#include "outputchecks.h"

namespace torvanel {

// `musicGiven`, `skyGiven`: the renamed maps (new names) whose own definitions give
// their music or sky, so that their slot does not. `output`, when given, is the merged
// output: a map past the engines' ranges that its MAPINFO, ZMAPINFO or UMAPINFO leads
// to is reachable.
std::vector<CheckFinding> checkMapSlots(const MapList& maps, const std::set<std::string>& musicGiven,
                                        const std::set<std::string>& skyGiven, const WAD* output = nullptr);

} // namespace torvanel
