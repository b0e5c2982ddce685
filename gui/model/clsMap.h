// clsMap: one binary map of a WAD file, named by its marker's position.
//
// A map holds no lump data: Source (kept open) and LumpIndex name its marker;
// the ten lumps after the marker (eleven with BEHAVIOR) are the map's lumps,
// taken by position. Episode and Map are its numbers, from which MarkerName
// builds its name: "E<e>M<m>" when Episode is not 0, otherwise "MAP" and the
// map number with at least two digits (MAP01, MAP10, MAP100). InfoData is the
// map's MAPINFO text, or empty. A new map has every field zero or empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class clsWAD;

class clsMap {
public:
    std::int32_t Episode = 0;
    std::int32_t Map = 0;
    bool HexenFormat = false;
    std::shared_ptr<clsWAD> Source;
    std::int32_t LumpIndex = 0;
    std::string InfoData;

    void ReplaceWith(const clsMap& NewMap);
    // Episode 0, Map 1, HexenFormat false, no Source, LumpIndex 0; InfoData stays.
    void Clear();
    std::string MarkerName() const;
};
