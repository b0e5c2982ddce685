/*
 * Copies, resets and names a map record; a copy shares its source WAD with the original through
 * the pointer.
 */
#include "clsMap.h"

void clsMap::ReplaceWith(const clsMap& NewMap) {
    Episode = NewMap.Episode;
    Map = NewMap.Map;
    HexenFormat = NewMap.HexenFormat;
    Source = NewMap.Source;
    LumpIndex = NewMap.LumpIndex;
    InfoData = NewMap.InfoData;
}

void clsMap::Clear() {
    Episode = 0;
    // A cleared map is therefore named MAP01, a new one MAP00.
    Map = 1;
    HexenFormat = false;
    Source.reset();
    LumpIndex = 0;
}

std::string clsMap::MarkerName() const {
    if (Episode != 0) return "E" + std::to_string(Episode) + "M" + std::to_string(Map);
    std::string number = std::to_string(Map);
    return number.size() == 1 ? "MAP0" + number : "MAP" + number;
}
