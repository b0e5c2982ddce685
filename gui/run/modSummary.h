// modSummary: what the merge run tells the user after "Finished.".
//
// TallyLine gives one kind's count of entries that came in new, replaced the
// one merged before them, were kept out (the merged one stayed), were added
// under a new name, and were skipped as exact duplicates.
//
// NotMergedLine names the lumps of one PWAD the windowed merger does not
// carry: every lump whose Carried flag is false, except namespace markers,
// counted and named by what they are (sounds DS* and DP*, music D_*,
// DEHACKED, TEXTURE2, the lumps between the markers of a kind that is not
// merged, maps when maps are not, ...). Empty when nothing is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class clsWAD;

struct clsKindTally {
    std::int32_t New = 0, Replaced = 0, Kept = 0, Renamed = 0, Exact = 0;
};

// "Patches: 12 new, 3 replaced, 1 kept, 0 renamed, 5 exact duplicates skipped"
std::string TallyLine(const std::string& Kind, const clsKindTally& Tally);
// "Not merged: 312 lumps of freedm.wad (sounds, music, DEHACKED); the console merger carries them"
std::string NotMergedLine(const clsWAD& PWAD, const std::vector<bool>& Carried);
