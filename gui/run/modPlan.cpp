/*
 * Turns a merge already worked out in memory into the indented lines of the plan. PlanLines owns
 * the line list and its helpers append to it, so the order of the calls is the order on screen:
 * the PWADs' tallies, the lump count, the warnings, then the map table. The destination's lump
 * count has to be known beforehand, as it arrives in Facts.
 */
#include "modPlan.h"

#include "clsMergeState.h"
#include "clsMap.h"
#include "clsWAD.h"

#include <filesystem>

namespace {

// The most lumps a destination may hold for the original engines' lump table.
constexpr std::int32_t MostLumps = 4046;
// A map with Episode 0 is measured by its map number, any other by its episode.
constexpr std::int32_t LastMap = 32, LastEpisode = 4;

std::string FileName(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

// Prints all five counts, zeros included; the callers leave out a kind whose tally is empty.
std::string PlanTally(const std::string& Kind, const clsKindTally& T) {
    return Kind + ": " + std::to_string(T.New) + " new, " + std::to_string(T.Replaced) + " replaced, " +
           std::to_string(T.Exact) + " identical, " + std::to_string(T.Kept) + " kept, " +
           std::to_string(T.Renamed) + " renamed";
}

// Merged.PWADs and Inputs.PWADs are read with one index, so both must list the PWADs in the same
// order. The kind names likewise follow the order of tally.Kinds, and a further entry kind needs a
// further name here.
void AddPWADLines(clsLines& Lines, clsMerged& Merged, const clsRunInputs& Inputs) {
    static const char* const kindNames[] = {"Patches", "Flats", "Sprites", "Textures"};
    for (std::size_t i = 0; i < Merged.PWADs.size(); ++i) {
        const clsPWADTally& tally = Merged.PWADs[i];
        Lines.emplace_back(FileName(Inputs.PWADs[i]->WadName()) + ":", 1);
        for (std::size_t k = 0; k < nEntryKinds; ++k)
            if (!tally.Kinds[k].Empty()) Lines.emplace_back(PlanTally(kindNames[k], tally.Kinds[k]), 2);
        if (!tally.Carried.Empty()) Lines.emplace_back(PlanTally("Other lumps", tally.Carried), 2);
        if (tally.Maps > 0) Lines.emplace_back("Maps: " + std::to_string(tally.Maps), 2);
        // Uses the fates stored with the tally, so the line agrees with what the merge did with
        // each lump.
        const clsLeftOut left = LeftOut(*Inputs.PWADs[i], tally.Fates);
        if (left.Lumps > 0)
            Lines.emplace_back("Not carried: " + std::to_string(left.Lumps) + (left.Lumps == 1 ? " lump (" : " lumps (") +
                                   left.Kinds + ")",
                               2);
    }
}

// Episode 0 with Map 32 is reachable and with Map 33 is not; Episode 5 is unreachable whatever its
// map number.
bool Unreachable(const clsMap& Map) { return Map.Episode == 0 ? Map.Map > LastMap : Map.Episode > LastEpisode; }

// The map table: each map's file, its name there and its name in the destination.
void AddMapLines(clsLines& Lines, const clsMerged& Merged) {
    // Without maps the heading is dropped too.
    if (Merged.Maps.nMaps() == 0) return;
    Lines.emplace_back("Maps:", 1);
    for (std::int32_t i = 0; i < Merged.Maps.nMaps(); ++i) {
        const auto map = Merged.Maps.GetMap(i);
        Lines.emplace_back(FileName(map->Source->WadName()) + " " + map->Source->LumpName(map->LumpIndex) + " -> " +
                               map->MarkerName() + (Unreachable(*map) ? " (unreachable)" : ""),
                           2);
    }
}

}  // namespace

clsLines PlanLines(clsMerged& Merged, const clsRunInputs& Inputs, const clsPlanFacts& Facts) {
    clsLines lines{{"Plan:", 0}};
    AddPWADLines(lines, Merged, Inputs);
    std::int32_t past = 0;
    // Counted ahead of the table, because the warning is shown before the table that marks the
    // same maps.
    for (std::int32_t i = 0; i < Merged.Maps.nMaps(); ++i) past += Unreachable(*Merged.Maps.GetMap(i)) ? 1 : 0;
    lines.emplace_back("The destination will hold " + std::to_string(Facts.DestinationLumps) + " lumps.", 1);
    if (past > 0)
        lines.emplace_back("Warning: " + std::to_string(past) + (past == 1 ? " map is" : " maps are") +
                               " named past MAP32 or E4M9, where the original engines cannot go.",
                           1);
    // Exactly 4046 lumps pass without a warning; 4047 bring it up.
    if (Facts.DestinationLumps > MostLumps)
        lines.emplace_back("Warning: more than " + std::to_string(MostLumps) +
                               " lumps, more than the original engines can load.",
                           1);
    if (!Facts.PaletteUsable)
        lines.emplace_back("Warning: the IWAD has no usable PLAYPAL; the pictures were placeholders.", 1);
    // DestPWAD is negative when the destination is none of the PWADs.
    if (Inputs.DestPWAD >= 0)
        lines.emplace_back("Warning: the destination is the PWAD " + FileName(Inputs.Dest) +
                               "; it is replaced by the merge.",
                           1);
    // Last, as it can be long: the warnings above stay in sight.
    AddMapLines(lines, Merged);
    return lines;
}
