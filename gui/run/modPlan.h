// modPlan: what the merge is about to write, shown and logged before the
// destination is touched.
//
// The plan gives, per PWAD, each kind's count of entries new, replaced,
// identical (exact duplicates), kept and renamed (kinds with nothing to count
// are left out) and the lumps it leaves out, by kind; the number of lumps the
// destination will hold; warnings: map names past what the original engines
// reach (MAP32, E4M9), more lumps than 4046, an IWAD without a usable
// PLAYPAL, and a destination that is one of the inputs; last the table of
// maps (the input, its map name there, its name in the destination), which
// can be long.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct clsMerged;
struct clsRunInputs;

// A line and its indent.
using clsLines = std::vector<std::pair<std::string, std::int32_t>>;

struct clsPlanFacts {
    std::int32_t DestinationLumps = 0;
    bool PaletteUsable = true;
};

clsLines PlanLines(clsMerged& Merged, const clsRunInputs& Inputs, const clsPlanFacts& Facts);
