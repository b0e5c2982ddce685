/*
 * Gives each lump of a PWAD a fate and then groups the carried ones into units that are copied
 * whole. LumpFates returns one fate per directory position, and CarryUnits indexes that vector by
 * position, so it must come from the same PWAD. Both walk the directory from front to back,
 * remember which namespace block is open, and use MapBody to step over a map as one piece.
 */
#include "modCoverage.h"

#include "clsMapList.h"
#include "clsWAD.h"
#include "modConfig.h"
#include "modMarkers.h"

namespace {

// The positions after a map's marker that belong to it: the binary map's
// lumps, or a text map's lumps up to and with its ENDMAP. Empty when Marker
// starts no map.
std::vector<std::int32_t> MapBody(const clsWAD& WAD, std::int32_t Marker) {
    std::vector<std::int32_t> body;
    // A lump at the last position has no follower to identify it by, and asking for that name
    // would run past the directory.
    if (Marker + 1 >= WAD.NumLumps()) return body;
    const std::string next = WAD.LumpName(Marker + 1);
    if (next == "THINGS") {
        // A slot of -1 stands for a lump the map lacks, so the body holds real positions only.
        for (std::int32_t lump : clsMapList::MapLumps(WAD, Marker))
            if (lump != -1) body.push_back(lump);
    } else if (next == "TEXTMAP") {
        // With no ENDMAP the body runs to the end of the directory.
        for (std::int32_t i = Marker + 1; i < WAD.NumLumps(); ++i) {
            body.push_back(i);
            if (WAD.LumpName(i) == "ENDMAP") break;
        }
    }
    return body;
}

bool KindMerged(const std::string& Space, const clsMergeKinds& Kinds) {
    return (Space == "P" && Kinds.Patches) || (Space == "F" && Kinds.Flats) || (Space == "S" && Kinds.Sprites);
}

}  // namespace

clsMergeKinds clsMergeKinds::FromConfig(clsConfig& Config) {
    clsMergeKinds kinds;
    kinds.Patches = Config.Flag(Setting::MergePatches);
    kinds.Flats = Config.Flag(Setting::MergeFlats);
    kinds.Sprites = Config.Flag(Setting::MergeSprites);
    kinds.Textures = Config.Flag(Setting::MergeTextures);
    kinds.Maps = Config.Flag(Setting::MergeMaps);
    kinds.Carry = Config.Flag(Setting::CarryOtherLumps);
    return kinds;
}

std::vector<clsFate> LumpFates(const clsWAD& PWAD, const clsMergeKinds& Kinds) {
    // The vector starts filled with this fate, so the loop below writes only the exceptions.
    const clsFate rest = Kinds.Carry ? clsFate::Carried : clsFate::Left;
    std::vector<clsFate> fates(static_cast<std::size_t>(PWAD.NumLumps()), rest);
    std::string space;  // the namespace of the block the lump lies in, or empty
    for (std::int32_t i = 0; i < PWAD.NumLumps(); ++i) {
        const std::string name = PWAD.LumpName(i);
        clsFate& fate = fates[static_cast<std::size_t>(i)];
        // Inside a block only a marker of the same namespace counts here. With F open, a P marker
        // neither closes F nor opens P; it falls through to the block rules below.
        if (IsMarker(name) && (space.empty() || MarkerNamespace(name) == space)) {
            space = IsStartMarker(name) ? MarkerNamespace(name) : std::string();
            fate = clsFate::Marker;
            continue;
        }
        if (!space.empty()) {
            if (KindMerged(space, Kinds)) fate = PWAD.LumpSize(i) > 0 ? clsFate::Merged : clsFate::Marker;
            else if (IsMarker(name)) fate = clsFate::Marker;
            continue;
        }
        if (Kinds.Textures && (name == "TEXTURE1" || name == "PNAMES")) fate = clsFate::Merged;
        if (Kinds.Maps && name == "MAPINFO") fate = clsFate::Merged;
        const std::vector<std::int32_t> body = MapBody(PWAD, i);
        if (body.empty()) continue;
        const bool binary = PWAD.LumpName(i + 1) == "THINGS";
        // Text maps are no maps of the windowed merger: only carrying takes them.
        const clsFate mapFate = Kinds.Maps && binary ? clsFate::Merged : rest;
        fate = mapFate;
        for (std::int32_t lump : body) {
            // Only a merged map loses its SCRIPTS; a carried one takes it along like its other
            // lumps.
            const bool scripts = PWAD.LumpName(lump) == clsMapList::MapLumpNames[clsMapList::Scripts];
            fates[static_cast<std::size_t>(lump)] = mapFate == clsFate::Merged && scripts ? clsFate::Left : mapFate;
        }
        // Resumes after the map, so its lumps are not tested again as loose lumps or as markers of
        // further maps.
        i = body.back();
    }
    return fates;
}

std::vector<clsCarryUnit> CarryUnits(const clsWAD& PWAD, const std::vector<clsFate>& Fates) {
    std::vector<clsCarryUnit> units;
    std::string space;
    for (std::int32_t i = 0; i < PWAD.NumLumps(); ++i) {
        const std::string name = PWAD.LumpName(i);
        const clsFate fate = Fates[static_cast<std::size_t>(i)];
        // The name is tested as well as the fate, because an empty sub-marker also has the fate
        // Marker but must not change the open namespace.
        if (fate == clsFate::Marker && IsMarker(name) && (space.empty() || MarkerNamespace(name) == space)) {
            space = IsStartMarker(name) ? MarkerNamespace(name) : std::string();
            continue;
        }
        if (fate != clsFate::Carried) continue;
        // The unit starts with the lump itself. A carried text map with its marker at 10 and
        // ENDMAP at 13 becomes 10, 11, 12, 13, and the walk goes on at 14.
        clsCarryUnit unit{space, name, {i}};
        if (space.empty())
            for (std::int32_t lump : MapBody(PWAD, i)) unit.Lumps.push_back(lump);
        i = unit.Lumps.back();
        units.push_back(std::move(unit));
    }
    return units;
}
