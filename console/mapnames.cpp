/*
 * Converts map names to numbers and back, picks unused names and reads the placements given by
 * hand. The parser decides for the rest of the code whether a text is a map name and of which
 * kind. Names in use are gathered first, keeping only the highest number of each sequence, and the
 * search for a free name then reads just those maxima. A name handed out is not recorded as used;
 * that is left to the caller.
 */
#include "mapnames.h"

#include <algorithm>
#include <cctype>

#include "console.h"
#include "format.h"
#include "util.h"

namespace torvanel {

namespace {

// The digits at `pos` up to the end or the stop character, as a number; -1 when there
// are none or they do not end there. Names are at most 8 bytes, so no number overflows.
int digitsAt(const std::string& text, size_t pos, size_t end) {
    // An empty run is no number: in "EM12" the M directly follows the E, so `pos` and `end` are
    // both 1.
    if (pos >= end)
        return -1;
    int value = 0;
    for (size_t i = pos; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// These cap the names handed out, not the names read: MAP120 still parses and raises the highest
// number, after which no MAPxx is given.
constexpr int lastMapNumber = 99;
constexpr int lastEpisode = 9, lastSlot = 9;

} // namespace

// Leading zeros are not kept beyond two digits: MAP007 parses to 7 and comes back as MAP07.
std::string MapName::text() const {
    if (kind == Kind::map)
        return format("MAP%s%s", {number < 10 ? "0" : "", std::to_string(number)});
    return format("E%sM%s", {std::to_string(episode), std::to_string(number)});
}

std::optional<MapName> parseMapName(const std::string& name) {
    // Leaves at most six digits in a run, which is what keeps the int in digitsAt from
    // overflowing.
    if (name.size() > 8)
        return std::nullopt;
    const std::string n = upperCase(name);
    if (n.starts_with("MAP") && n.size() >= 5) {
        const int number = digitsAt(n, 3, n.size());
        if (number >= 0)
            return MapName{MapName::Kind::map, 0, number};
        return std::nullopt;
    }
    if (n.size() >= 4 && n[0] == 'E') {
        // The first M after the E splits the numbers, so E1M10 gives episode 1 and slot 10. A
        // second M, as in E1MM2, makes the slot unreadable.
        const size_t m = n.find('M', 1);
        if (m == std::string::npos)
            return std::nullopt;
        const int episode = digitsAt(n, 1, m);
        const int slot = digitsAt(n, m + 1, n.size());
        if (episode >= 0 && slot >= 0)
            return MapName{MapName::Kind::episode, episode, slot};
    }
    return std::nullopt;
}

// Names of no kind are stored too, so `contains` finds them, but they leave the maxima alone. The
// maxima only rise, so names may be added in any order and repeatedly.
void MapNamesInUse::add(const std::string& name) {
    names_.insert(upperCase(name));
    if (const std::optional<MapName> n = parseMapName(name)) {
        if (n->kind == MapName::Kind::map)
            highestMap_ = std::max(highestMap_, n->number);
        else
            highestSlot_[n->episode] = std::max(highestSlot_[n->episode], n->number);
    }
}

bool MapNamesInUse::contains(const std::string& name) const { return names_.contains(upperCase(name)); }

int MapNamesInUse::highestSlot(int episode) const {
    auto it = highestSlot_.find(episode);
    return it == highestSlot_.end() ? 0 : it->second;
}

// Gaps are not filled: with MAP01 and MAP07 in use the answer is MAP08. `inUse` is not changed, so
// a caller naming several maps must add each result before asking again, or it gets the same name
// twice.
std::optional<std::string> nextFreeMapName(const std::string& name, const MapNamesInUse& inUse) {
    const std::optional<MapName> own = parseMapName(name);
    if (!own)
        return std::nullopt;
    if (own->kind == MapName::Kind::map) {
        if (inUse.highestMap() >= lastMapNumber)
            return std::nullopt;
        return MapName{MapName::Kind::map, 0, inUse.highestMap() + 1}.text();
    }
    // Starts at the map's own episode and never goes back to an earlier one. With E1M9 and E2M3
    // the highest in use, E1M2 becomes E2M4. Episode 0 is searched from 1.
    for (int episode = std::max(own->episode, 1); episode <= lastEpisode; ++episode)
        if (const int slot = inUse.highestSlot(episode) + 1; slot <= lastSlot)
            return MapName{MapName::Kind::episode, episode, slot}.text();
    return std::nullopt;
}

std::vector<MapPlacement> parseMapPlacements(const std::vector<std::string>& values,
                                             const std::vector<std::string>& inputs) {
    std::vector<MapPlacement> placed;
    std::vector<std::string> givenAs; // the value each placement came from
    for (const std::string& value : values) {
        const std::string shown = printable(value);
        // Splitting from the right keeps a colon inside the path, such as a drive letter's, in
        // INPUT, since neither map name can hold ':' or '='. In "b.wad:MAP01=MAP17" the colon is
        // at 5 and the '=' at 11, so OLD is the five characters from 6.
        const size_t eq = value.rfind('=');
        const size_t colon = eq == std::string::npos ? std::string::npos : value.rfind(':', eq);
        if (colon == std::string::npos || colon == 0)
            throw MapPlacementError(format("--map=%s: expected INPUT:OLD=NEW, such as b.wad:MAP01=MAP17.", {shown}));
        const std::string input = value.substr(0, colon);
        const std::string from = upperCase(value.substr(colon + 1, eq - colon - 1));
        const std::string to = upperCase(value.substr(eq + 1));
        for (const std::string* name : {&from, &to})
            if (!parseMapName(*name))
                throw MapPlacementError(
                    format("--map=%s: %s is not a map name (MAPxx or ExMy).", {shown, printable(*name)}));

        // The input as written; else the one input whose file name it is.
        std::vector<size_t> matches;
        // The same path given twice as an input matches twice, and is refused below as ambiguous.
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i] == input)
                matches.push_back(i);
        if (matches.empty())
            for (size_t i = 0; i < inputs.size(); ++i) {
                const size_t slash = inputs[i].find_last_of("/\\");
                if (inputs[i].substr(slash == std::string::npos ? 0 : slash + 1) == input)
                    matches.push_back(i);
            }
        if (matches.empty())
            throw MapPlacementError(format("--map=%s: %s is not one of the input files.", {shown, printable(input)}));
        if (matches.size() > 1)
            throw MapPlacementError(
                format("--map=%s: %s names more than one input file; write its path as given.", {shown, printable(input)}));

        const MapPlacement placement{matches.front(), from, to};
        // A new name must be unique over all inputs, an old one only within its input. A value
        // repeated exactly is reported by the first test.
        for (size_t k = 0; k < placed.size(); ++k) {
            if (placed[k].to == to)
                throw MapPlacementError(format("--map=%s: map %s is already placed by --map=%s.",
                                               {shown, to, printable(givenAs[k])}));
            if (placed[k].input == placement.input && placed[k].from == from)
                throw MapPlacementError(format("--map=%s: map %s of %s is already placed by --map=%s.",
                                               {shown, from, printable(inputs[placement.input]), printable(givenAs[k])}));
        }
        placed.push_back(placement);
        givenAs.push_back(value);
    }
    return placed;
}

} // namespace torvanel
