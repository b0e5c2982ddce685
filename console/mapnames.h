// The names by which engines find their maps, MAPxx and ExMy, and the choice of a free
// one for a map that arrives under a name an earlier input already holds; and the
// placements the user gives by hand (--map=INPUT:OLD=NEW).
//
// Names are compared as engines compare them, ignoring letter case; a name that is
// neither MAPxx (two or more digits) nor ExMy (one digit each, or more for the map) is
// not of a kind and gets no free name.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvanel {

struct MapName {
    enum class Kind { map, episode } kind = Kind::map;
    int episode = 0; // ExMy only
    int number = 0;  // xx of MAPxx, y of ExMy

    // "MAP07", "E2M3".
    std::string text() const;
    bool operator==(const MapName&) const = default;
};

std::optional<MapName> parseMapName(const std::string& name);

// The map names in use, upper-cased, with the highest MAPxx and the highest slot of
// each episode, so that a free name is found without going through them all.
class MapNamesInUse {
public:
    MapNamesInUse() = default;
    explicit MapNamesInUse(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            add(name);
    }
    void add(const std::string& name);
    bool contains(const std::string& name) const;
    int highestMap() const { return highestMap_; }
    int highestSlot(int episode) const;

private:
    std::set<std::string> names_;
    int highestMap_ = 0;
    std::map<int, int> highestSlot_; // by episode
};

// The next free name of `name`'s kind: MAPxx after the highest MAPxx in use; ExMy the
// slot after the highest one in use in its episode, then in the next episode, and so
// on. None when the name is of no kind or every name of its kind up to MAP99 or E9M9
// is taken.
std::optional<std::string> nextFreeMapName(const std::string& name, const MapNamesInUse& inUse);

// A map placed by hand: map `from` of input `input` (an index into the inputs) is
// written as `to`.
struct MapPlacement {
    size_t input = 0;
    std::string from;
    std::string to;
    bool operator==(const MapPlacement&) const = default;
};

struct MapPlacementError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads each --map value, INPUT:OLD=NEW, against the input paths as given. INPUT is an
// input as written on the command line; OLD and NEW must be map names, and no NEW and
// no INPUT:OLD may be given twice. Throws MapPlacementError with the message.
std::vector<MapPlacement> parseMapPlacements(const std::vector<std::string>& values,
                                             const std::vector<std::string>& inputs);

} // namespace torvanel
