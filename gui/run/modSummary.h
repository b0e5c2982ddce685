// modSummary: what the merge run tells the user in its plan and after "Finished.".
//
// TallyLine gives one kind's count of entries that came in new, replaced the
// one merged before them, were kept out (the merged one stayed), were added
// under a new name, and were skipped as exact duplicates.
//
// LeftOut counts the lumps of one PWAD whose fate is Left (modCoverage) and
// names them by what they are (sounds DS* and DP*, music D_*, DEHACKED,
// TEXTURE2, the lumps between the markers of a kind that is not merged, maps
// when maps are not, ...); markers are never counted. NotMergedLine says it
// in one line, empty when nothing is left out.
#pragma once

#include "modCoverage.h"

#include <cstdint>
#include <string>
#include <vector>

class clsWAD;

struct clsKindTally {
    std::int32_t New = 0, Replaced = 0, Kept = 0, Renamed = 0, Exact = 0;
    void Add(const clsKindTally& Other);
    bool Empty() const { return New + Replaced + Kept + Renamed + Exact == 0; }
};

// "Patches: 12 new, 3 replaced, 1 kept, 0 renamed, 5 exact duplicates skipped"
std::string TallyLine(const std::string& Kind, const clsKindTally& Tally);

struct clsLeftOut {
    std::int32_t Lumps = 0;
    std::string Kinds;  // "sounds, music, DEHACKED"
};
clsLeftOut LeftOut(const clsWAD& PWAD, const std::vector<clsFate>& Fates);
// "Not merged: 312 lumps of freedm.wad (sounds, music, DEHACKED); "Carry every other lump" in the settings keeps them"
std::string NotMergedLine(const clsWAD& PWAD, const std::vector<clsFate>& Fates);
