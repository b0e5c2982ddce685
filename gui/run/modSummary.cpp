/*
 * Words the merge's counts for the user and sorts a PWAD's left-out lumps into named kinds.
 * LeftOut takes from the fates only which lumps to count; what a lump is it works out again from
 * names and markers. NotMergedLine puts that result in a sentence, and TallyLine does the same for
 * one kind's tally.
 */
#include "modSummary.h"

#include "clsMapList.h"
#include "clsWAD.h"
#include "modMarkers.h"
#include "modUtil.h"

#include <array>
#include <filesystem>

namespace {

// Only 1 takes the singular: "0 lumps", "1 lump", "2 lumps".
std::string Count(std::int32_t N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

// What a lump that is not carried is, in the order the line names them.
enum Kind { Patches, Flats, Sprites, Textures, Texture2, Maps, Sounds, Music, Dehacked, Palettes, Demos, Other, nKinds };
// Indexed by Kind, so a new kind needs its name at the same place here.
constexpr std::array<const char*, nKinds> KindNames = {
    "patches", "flats", "sprites", "textures", "TEXTURE2", "maps", "sounds", "music", "DEHACKED", "palettes",
    "demos", "other lumps"};

}  // namespace

std::string TallyLine(const std::string& Kind, const clsKindTally& Tally) {
    return Kind + ": " + std::to_string(Tally.New) + " new, " + std::to_string(Tally.Replaced) + " replaced, " +
           std::to_string(Tally.Kept) + " kept, " + std::to_string(Tally.Renamed) + " renamed, " +
           Count(Tally.Exact, "exact duplicate skipped", "exact duplicates skipped");
}

void clsKindTally::Add(const clsKindTally& Other) {
    New += Other.New;
    Replaced += Other.Replaced;
    Kept += Other.Kept;
    Renamed += Other.Renamed;
    Exact += Other.Exact;
}

clsLeftOut LeftOut(const clsWAD& PWAD, const std::vector<clsFate>& Fates) {
    std::array<std::int32_t, nKinds> counts{};
    clsLeftOut left;
    // The namespace a lump lies in, from the markers met so far.
    Kind space = Other;
    bool inSpace = false;
    for (std::int32_t i = 0; i < PWAD.NumLumps(); ++i) {
        // Names are compared in upper case, so "dehacked" is recognised too.
        const std::string name = UpperCase(PWAD.LumpName(i));
        if (IsMarker(name)) {
            inSpace = IsStartMarker(name);
            // The first letter alone picks the kind of a block; anything but P, F or S makes its
            // lumps "other lumps".
            const char first = name[0];
            space = first == 'P' ? Patches : first == 'F' ? Flats : first == 'S' ? Sprites : Other;
            continue;
        }
        // A position beyond the end of Fates counts as left out, so an empty vector counts every
        // lump that is not a marker.
        if (static_cast<std::size_t>(i) < Fates.size() && Fates[static_cast<std::size_t>(i)] != clsFate::Left) continue;
        Kind kind = Other;
        // The block decides before the name does: a DSPISTOL between flat markers counts as a
        // flat. Among loose lumps the first matching test wins.
        if (inSpace) kind = space;
        else if (name == "TEXTURE2") kind = Texture2;
        else if (name == "TEXTURE1" || name == "PNAMES") kind = Textures;
        else if (clsMapList::IsMapLump(name) || (i + 1 < PWAD.NumLumps() && UpperCase(PWAD.LumpName(i + 1)) == "THINGS"))
            kind = Maps;
        else if (name.starts_with("DS") || name.starts_with("DP")) kind = Sounds;
        else if (name.starts_with("D_")) kind = Music;
        else if (name == "DEHACKED") kind = Dehacked;
        else if (name == "PLAYPAL" || name == "COLORMAP") kind = Palettes;
        else if (name.starts_with("DEMO")) kind = Demos;
        ++counts[kind];
        ++left.Lumps;
    }
    // Each kind is named once, in enum order: three sounds and one DEHACKED give "sounds,
    // DEHACKED" with Lumps at 4.
    for (std::size_t k = 0; k < nKinds; ++k)
        if (counts[k] > 0) left.Kinds += (left.Kinds.empty() ? "" : ", ") + std::string(KindNames[k]);
    return left;
}

std::string NotMergedLine(const clsWAD& PWAD, const std::vector<clsFate>& Fates) {
    const clsLeftOut left = LeftOut(PWAD, Fates);
    // With nothing left out the line is empty, so there is no "0 lumps" message.
    if (left.Lumps == 0) return std::string();
    return "Not merged: " + Count(left.Lumps, "lump", "lumps") + " of " +
           std::filesystem::path(PWAD.WadName()).filename().string() + " (" + left.Kinds +
           "); \"Carry every other lump\" in the settings keeps them";
}
