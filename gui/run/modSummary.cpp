#include "modSummary.h"

#include "clsWAD.h"
#include "modUtil.h"

#include <array>
#include <filesystem>

namespace {

std::string Count(std::int32_t N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

bool EndsWith(const std::string& Text, const char* Tail) {
    const std::string tail(Tail);
    return Text.size() >= tail.size() && Text.compare(Text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsMarker(const std::string& Name) { return EndsWith(Name, "_START") || EndsWith(Name, "_END"); }

bool IsMapLump(const std::string& Name) {
    for (const char* lump : {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
                             "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"})
        if (Name == lump) return true;
    return false;
}

// What a lump that is not carried is, in the order the line names them.
enum Kind { Patches, Flats, Sprites, Textures, Texture2, Maps, Sounds, Music, Dehacked, Palettes, Demos, Other, nKinds };
constexpr std::array<const char*, nKinds> KindNames = {
    "patches", "flats", "sprites", "textures", "TEXTURE2", "maps", "sounds", "music", "DEHACKED", "palettes",
    "demos", "other lumps"};

}  // namespace

std::string TallyLine(const std::string& Kind, const clsKindTally& Tally) {
    return Kind + ": " + std::to_string(Tally.New) + " new, " + std::to_string(Tally.Replaced) + " replaced, " +
           std::to_string(Tally.Kept) + " kept, " + std::to_string(Tally.Renamed) + " renamed, " +
           Count(Tally.Exact, "exact duplicate skipped", "exact duplicates skipped");
}

std::string NotMergedLine(const clsWAD& PWAD, const std::vector<bool>& Carried) {
    std::array<std::int32_t, nKinds> counts{};
    std::int32_t total = 0;
    // The namespace a lump lies in, from the markers met so far.
    Kind space = Other;
    bool inSpace = false;
    for (std::int32_t i = 0; i < PWAD.NumLumps(); ++i) {
        const std::string name = UpperCase(PWAD.LumpName(i));
        if (IsMarker(name)) {
            inSpace = EndsWith(name, "_START");
            const char first = name.empty() ? ' ' : name[0];
            space = first == 'P' ? Patches : first == 'F' ? Flats : first == 'S' ? Sprites : Other;
            continue;
        }
        if (static_cast<std::size_t>(i) < Carried.size() && Carried[static_cast<std::size_t>(i)]) continue;
        Kind kind = Other;
        if (inSpace) kind = space;
        else if (name == "TEXTURE2") kind = Texture2;
        else if (name == "TEXTURE1" || name == "PNAMES") kind = Textures;
        else if (IsMapLump(name) || (i + 1 < PWAD.NumLumps() && UpperCase(PWAD.LumpName(i + 1)) == "THINGS")) kind = Maps;
        else if (name.starts_with("DS") || name.starts_with("DP")) kind = Sounds;
        else if (name.starts_with("D_")) kind = Music;
        else if (name == "DEHACKED") kind = Dehacked;
        else if (name == "PLAYPAL" || name == "COLORMAP") kind = Palettes;
        else if (name.starts_with("DEMO")) kind = Demos;
        ++counts[kind];
        ++total;
    }
    if (total == 0) return std::string();
    std::string kinds;
    for (std::size_t k = 0; k < nKinds; ++k)
        if (counts[k] > 0) kinds += (kinds.empty() ? "" : ", ") + std::string(KindNames[k]);
    return "Not merged: " + Count(total, "lump", "lumps") + " of " +
           std::filesystem::path(PWAD.WadName()).filename().string() + " (" + kinds +
           "); the console merger carries them";
}
