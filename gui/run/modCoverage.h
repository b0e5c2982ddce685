// modCoverage: what becomes of each lump of a PWAD under the run's settings.
//
// A lump is Merged when a merged kind takes it (a patch, flat or sprite of a
// block of its kind; TEXTURE1 and PNAMES when textures are merged; a binary
// map's marker and lumps, and MAPINFO, when maps are merged), a Marker when
// it opens or closes a namespace or is an empty sub-marker inside one,
// Carried when "Carry every other lump" takes the rest, and Left when it will
// not be in the destination. A Hexen map's SCRIPTS is never written: with
// maps merged it is Left. Without carrying, everything no merged kind takes
// is Left.
//
// CarryUnits groups a PWAD's Carried lumps into what the destination takes
// whole: a lump of a namespace block (its namespace named), a map that is not
// merged (its marker and every lump of it, binary or TEXTMAP up to ENDMAP),
// or one loose lump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class clsConfig;
class clsWAD;

enum class clsFate : std::uint8_t { Merged, Carried, Marker, Left };

struct clsMergeKinds {
    bool Patches = false, Flats = false, Sprites = false, Textures = false, Maps = false, Carry = false;
    static clsMergeKinds FromConfig(clsConfig& Config);
};

std::vector<clsFate> LumpFates(const clsWAD& PWAD, const clsMergeKinds& Kinds);

struct clsCarryUnit {
    std::string Namespace;  // "TX", "A", "F" for flats not merged; empty outside blocks
    std::string Name;       // the lump's name, or a map's marker
    std::vector<std::int32_t> Lumps;
};

std::vector<clsCarryUnit> CarryUnits(const clsWAD& PWAD, const std::vector<clsFate>& Fates);
