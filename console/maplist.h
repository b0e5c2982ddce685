// MapList finds the maps in every input WAD and keeps one map per map name; a later
// input's map replaces an earlier one of the same name, in place, always with a warning
// (contents are not compared). Two formats are recognised:
// - binary maps: the lump in front of THINGS names the map, and every following lump
//   whose name is in `mapLumpNames` belongs to it, in any order, repeats included; the
//   first lump of another name (or the end of the input) ends it;
// - text maps: the lump in front of TEXTMAP names the map, and every lump up to and
//   including ENDMAP belongs to it, whatever its name.
// Every lump of a stored map, its marker included, is marked used so that the namespace
// list does not take it as a loose lump. A map keeps a reference to its input WAD and
// its lumps' positions there: the inputs must outlive `writeMaps`.
//
// With renumbering on, a map whose name an earlier input already holds is not replaced
// but renamed to the next free name of its kind (mapnames.h); a map placed by hand
// (--map) takes the name it was given. Each renaming is noted with its input, so that
// the input's map definitions can follow it.
//
// Promises: `writeMaps` writes each map as a fresh empty marker followed by the map's
// lumps exactly as they stood in the input. Does not: validate map names, check or
// rebuild nodes, or raise errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console.h"
#include "mapnames.h"
#include "orderedaa.h"
#include "mergerecord.h"
#include "wad.h"

namespace torvanel {

// The lump names that make up a binary map.
extern const std::array<std::string, 12> mapLumpNames;

enum class MapType : int32_t {
    doom = 0,    // binary map
    hexen = 1,   // binary map in which a BEHAVIOR lump was met
    textmap = 2, // TEXTMAP ... ENDMAP
};

struct MapMarker {
    std::string name;             // the lump directly in front of the first map lump
    MapType type = MapType::doom;
    uint32_t start = 0;           // position of THINGS or TEXTMAP in the source's lumps
    uint32_t end = 0;             // one past the map's last lump
    WAD* wad = nullptr;           // the input that holds the lumps; not owned
    std::string inputName = {};   // the map's name in its input when it was renamed; else empty

    bool operator==(const MapMarker&) const = default;
};

// A map written under another name than its input gave it.
struct MapRenaming {
    const WAD* wad = nullptr;
    std::string input; // the input's path
    std::string from;  // the name in the input
    std::string to;    // the name in the output
    bool placed = false; // by --map, not by renumbering
};

class MapList {
public:
    explicit MapList(Console& console) : console_(console) {}

    // Where to note the lumps of replaced maps (none when null).
    void setRecord(MergeRecord* record) { record_ = record; }

    // A map whose name an earlier input holds gets the next free name of its kind.
    void setRenumber(bool renumber) { renumber_ = renumber; }
    // The maps placed by hand; their new names are not given to renumbered maps.
    void setPlacements(std::vector<MapPlacement> placements);

    // Stores the maps of one input; `path` names it in messages and `input` is its
    // place among the inputs, which the placements refer to.
    void addWad(WAD& wad, const std::string& path = {}, size_t input = SIZE_MAX);
    // Stores a finished map under its name: a new name is appended, a known one is
    // replaced in place with "Overwriting map %s.".
    void addMap(const MapMarker& map);
    // Writes every map, its new marker first; `written`, when given, hears of each map
    // with the position of its marker in the output.
    void writeMaps(WAD& output,
                   const std::function<void(const MapMarker& map, Directory::Position marker)>& written = {}) const;

    // Every renaming, in the order the maps were read.
    const std::vector<MapRenaming>& renamings() const { return renamings_; }
    // The renamings of the maps of one input.
    std::vector<MapRenaming> renamingsOf(const WAD& wad) const;

    // In order of first appearance; the merge run sorts it by name when asked.
    OrderedAA<LumpName, MapMarker>& maps() { return maps_; }
    const OrderedAA<LumpName, MapMarker>& maps() const { return maps_; }

private:
    Console& console_;
    // The names the maps of one input are stored under, in their order.
    void nameMaps(std::vector<MapMarker>& found, const std::string& path, size_t input);

    MergeRecord* record_ = nullptr;
    bool renumber_ = false;
    std::vector<MapPlacement> placements_;
    std::vector<MapRenaming> renamings_;
    OrderedAA<LumpName, MapMarker> maps_;
};

} // namespace torvanel
