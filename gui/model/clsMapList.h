// clsMapList: the binary maps of one WAD file, or of a merge.
//
// A map's lumps are the run of binary map lump names (THINGS, LINEDEFS,
// SIDEDEFS, VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT, BLOCKMAP,
// BEHAVIOR, SCRIPTS) right after its marker, up to the first other name or
// the first name met twice (MapLumps).
//
// LoadFromWAD finds every marker that stands right before a THINGS lump (not
// at position 0), parses its name into episode and map numbers, marks a map
// as Hexen format when its lumps include BEHAVIOR, sorts the list by MarkerName, and gives each map of that file its part of
// the file's MAPINFO: the text from a "map" token (any case) up to the next
// one, tokens separated by line feeds and spaces, joined by single spaces,
// with the marker token upper-cased. A "map" entry that names no map of the
// file, or that has no marker token, is dropped.
//
// SaveToWAD writes each map as a fresh marker named MarkerName() followed by
// its lumps, each taken by its name, in the order THINGS, LINEDEFS, SIDEDEFS,
// VERTEXES, SEGS, SSECTORS, NODES, SECTORS, REJECT, BLOCKMAP (and BEHAVIOR
// for Hexen maps); a lump the map lacks is written empty, and SCRIPTS is not
// carried. Then one MAPINFO of the
// maps' texts, in map order and one line feed apart, each text's marker token
// rewritten to its map's MarkerName(), so MAPINFO names the maps as written.
//
// Text-format maps (TEXTMAP) are not maps here. Lists are shared by
// reference. Errors of the clsWAD calls reach the caller unchanged.
#pragma once

#include "clsMap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class clsWAD;

class clsMapList {
public:
    std::int32_t nMaps() const { return static_cast<std::int32_t>(Maps_.size()); }

    // Appends a new, empty map and returns it for the caller to fill.
    std::shared_ptr<clsMap> AddMap();
    std::shared_ptr<clsMap> GetMap(std::int32_t Index) const;
    void LoadFromWAD(const std::shared_ptr<clsWAD>& WAD);
    // The first map whose numbers equal those parsed from Marker, or nullptr.
    std::shared_ptr<clsMap> GetMapFromMarker(std::string_view Marker) const;
    // Ascending by MarkerName, byte order; maps of equal names keep their order.
    void Sort();
    void SaveToWAD(clsWAD& WAD) const;

    static constexpr std::size_t nMapLumps = 12;
    // The lumps a binary map is made of, in the order the destination gets
    // them; BEHAVIOR (Hexen format) and SCRIPTS may follow. SCRIPTS is never
    // written, but it belongs to the map, so the map's lumps do not end at it.
    static constexpr std::array<std::string_view, nMapLumps> MapLumpNames = {
        "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",     "SSECTORS",
        "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};
    static constexpr std::size_t Behavior = 10, Scripts = 11;
    static bool IsMapLump(std::string_view Name);
    // The positions in WAD of the map lumps after Marker, in the order of the
    // names above, -1 for a name the map lacks.
    static std::array<std::int32_t, nMapLumps> MapLumps(const clsWAD& WAD, std::int32_t Marker);

    // The numbers of a marker name: "E<d>?M<d>" reads one digit each
    // (E1M10 is episode 1, map 1), "MAP<dd>" gives episode 0 and the number
    // in the two characters after MAP, anything else 0 and 0.
    static void ParseMapName(std::string_view Name, std::int32_t& Episode, std::int32_t& Map);

    // The MAPINFO tokens of Data: separated by line feeds and spaces, runs of
    // separators making no empty tokens.
    static std::vector<std::string> Tokenize(std::string_view Data);

    // Text with the marker token after its leading "map" token replaced by
    // Marker; a text that does not start with "map" and a marker is returned unchanged.
    static std::string RenameInfo(const std::string& Text, const std::string& Marker);

private:
    std::shared_ptr<clsMap> MapOfFile(const clsWAD* WAD, std::string_view Marker) const;

    std::vector<std::shared_ptr<clsMap>> Maps_;
};
