#include "maplist.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "util.h"

namespace torvanel {

const std::array<std::string, 12> mapLumpNames = {
    "THINGS", "VERTEXES", "SIDEDEFS", "SECTORS", "SEGS",     "SSECTORS",
    "NODES",  "LINEDEFS", "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS",
};

void MapList::setPlacements(std::vector<MapPlacement> placements) { placements_ = std::move(placements); }

std::vector<MapRenaming> MapList::renamingsOf(const WAD& wad) const {
    std::vector<MapRenaming> out;
    for (const MapRenaming& renaming : renamings_)
        if (renaming.wad == &wad)
            out.push_back(renaming);
    return out;
}

void MapList::addWad(WAD& wad, const std::string& path, size_t input) {
    Directory& lumps = wad.lumps();
    // The input's maps are named once all are known, so that a free name is free of
    // this input's own maps too.
    std::vector<MapMarker> found;
    std::optional<MapMarker> open; // a map never runs on into the next input
    // The lumps that the open map marked used and that no earlier list had claimed, so
    // that a map which turns out unfinished can hand them back.
    std::vector<LumpRef> claimed;
    auto claim = [&](const LumpRef& lump) {
        if (!lump->used()) {
            lump->setUsed(true);
            claimed.push_back(lump);
        }
    };

    // Walked by name: only the lumps of maps are made into lump objects.
    static const std::array<LumpName, 12> mapLumpKeys = [] {
        std::array<LumpName, 12> keys;
        for (size_t k = 0; k < keys.size(); ++k)
            keys[k] = mapLumpNames[k];
        return keys;
    }();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const LumpName name = lumps.nameAt(i);
        if (!open) {
            // THINGS or TEXTMAP with nothing in front of it has nothing to name the map
            // by: it opens none, and its lumps go on to the later lists.
            if ((name == LumpName("THINGS") || name == LumpName("TEXTMAP")) && i > 0) {
                const LumpRef marker = lumps.at(i - 1);
                open = MapMarker{marker->name(), name == LumpName("TEXTMAP") ? MapType::textmap : MapType::doom, i, 0,
                                 &wad};
                claimed.clear();
                claim(marker);
                claim(lumps.at(i));
            }
            continue;
        }
        if (open->type == MapType::textmap) {
            claim(lumps.at(i));
            if (name == LumpName("ENDMAP")) {
                open->end = i + 1;
                found.push_back(*open);
                open.reset();
            }
            continue;
        }
        if (name == LumpName("BEHAVIOR"))
            open->type = MapType::hexen;
        if (std::find(mapLumpKeys.begin(), mapLumpKeys.end(), name) == mapLumpKeys.end()) {
            // The first lump of another name ends the map and is not part of it; it
            // cannot open a map either: the next map starts at its own THINGS, and this
            // lump is then that map's marker.
            open->end = i;
            found.push_back(*open);
            open.reset();
            continue;
        }
        claim(lumps.at(i));
    }

    if (open && open->type != MapType::textmap) {
        // A binary map has no closing lump: the end of the input ends it, even when it
        // holds nothing but its THINGS.
        open->end = lumps.length();
        found.push_back(*open);
    } else if (open) {
        // A text map without ENDMAP is not a map; its lumps are handed back so that
        // they still reach the output through the later lists.
        for (const LumpRef& lump : claimed)
            lump->setUsed(false);
    }

    nameMaps(found, path, input);
    for (const MapMarker& map : found)
        addMap(map);
}

void MapList::nameMaps(std::vector<MapMarker>& found, const std::string& path, size_t input) {
    std::vector<const MapPlacement*> own;
    for (const MapPlacement& placement : placements_)
        if (placement.input == input)
            own.push_back(&placement);
    if (!renumber_ && own.empty())
        return;

    MapNamesInUse inUse;
    std::set<std::string> earlier;
    maps_.forEach([&](const MapMarker& map) {
        inUse.add(map.name);
        earlier.insert(upperCase(map.name));
    });
    for (const MapMarker& map : found)
        inUse.add(map.name);
    for (const MapPlacement& placement : placements_)
        inUse.add(placement.to);

    // A name met twice in one input is named once: its second map replaces the first,
    // as it always has.
    std::map<std::string, std::string> chosen;
    std::set<const MapPlacement*> usedPlacements;
    for (MapMarker& map : found) {
        const std::string key = upperCase(map.name);
        std::string to;
        bool placed = false;
        if (auto it = chosen.find(key); it != chosen.end()) {
            to = it->second;
        } else {
            for (const MapPlacement* placement : own)
                if (placement->from == key) {
                    to = placement->to;
                    placed = true;
                    usedPlacements.insert(placement);
                }
            if (!placed && renumber_ && earlier.contains(key)) {
                if (std::optional<std::string> free = nextFreeMapName(map.name, inUse)) {
                    to = *free;
                    inUse.add(to);
                } else if (parseMapName(map.name)) {
                    console_.warn("No free map name for map %s of %s: it replaces the earlier one.",
                                  {map.name, path});
                }
            }
            chosen.emplace(key, to);
            if (!to.empty() && to != map.name) {
                console_.notice("Renaming map %s of %s to %s", {map.name, path, to});
                renamings_.push_back(MapRenaming{map.wad, path, map.name, to, placed});
            }
        }
        if (!to.empty() && to != map.name) {
            map.inputName = map.name;
            map.name = to;
        }
    }
    for (const MapPlacement* placement : own)
        if (!usedPlacements.contains(placement))
            console_.warn("%s has no map %s to place as %s.", {path, placement->from, placement->to});
}

void MapList::addMap(const MapMarker& map) {
    // Maps are not compared: the later one wins even when both are identical.
    if (maps_.contains(map.name)) {
        console_.warn("Overwriting map %s.", {map.name});
        if (record_) {
            const MapMarker& old = maps_.get(map.name);
            const LumpRef by = map.wad->lumps().at(map.start - 1);
            for (Directory::Position i = old.start - 1; i < old.end; ++i)
                record_->drop(*old.wad->lumps().at(i), DropReason::replaced, by.get());
        }
    }
    maps_.set(map.name, map);
}

void MapList::writeMaps(
    WAD& output, const std::function<void(const MapMarker& map, Directory::Position marker)>& written) const {
    maps_.forEach([&](const MapMarker& map) {
        if (written)
            written(map, output.lumps().length());
        // The input's marker is not copied: whatever data it held stays behind.
        const Directory& source = map.wad->lumps();
        output.addLump(map.name)->addOrigin(*source.at(map.start - 1));
        for (Directory::Position i = map.start; i < map.end; ++i)
            output.addLump(source.at(i));
    });
}

} // namespace torvanel
