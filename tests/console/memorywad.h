// An input WAD held in memory, as the merge run hands a WAD it has read to the lists:
// its lumps in order, each with its data (an empty one is a marker), and the ones an
// earlier list has claimed marked used.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wad.h"

struct MemoryLump {
    std::string name;
    torvanel::Bytes data;
    bool used = false;
};

inline torvanel::WAD memoryWad(const std::vector<MemoryLump>& lumps) {
    torvanel::WAD wad(torvanel::WADType::pwad);
    for (const MemoryLump& l : lumps)
        wad.addLump(std::make_shared<torvanel::Lump>(l.name, l.data))->setUsed(l.used);
    return wad;
}
