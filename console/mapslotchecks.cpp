/*
 * Checks the final map names against the slots engines know and reports maps that cannot be
 * reached in play and renamed maps whose music or sky changes with the slot. One pass over the map
 * list fills three findings side by side, each with its readable names and its marker lumps, and
 * those that stayed empty are dropped. The source WADs must still be open to the check, since
 * paths and markers are read from them.
 */
#include "mapslotchecks.h"

#include <cctype>
#include <optional>

#include "format.h"
#include "mapnames.h"
#include "maprewrite.h"
#include "util.h"

namespace torvanel {

namespace {

// Engines build the names of their level sequence from these ranges: MAP01 to MAP32,
// E1M1 to E4M9.
bool reachable(const MapName& name) {
    if (name.kind == MapName::Kind::map)
        return name.number >= 1 && name.number <= 32;
    return name.episode >= 1 && name.episode <= 4 && name.number >= 1 && name.number <= 9;
}

// The sky a slot has when nothing gives one: Doom 2's changes at MAP12 and MAP21, Doom's
// with the episode.
std::string slotSky(const MapName& name) {
    // An episode past the fourth gives a name such as SKY5, which is used only for comparing and
    // in the message.
    if (name.kind == MapName::Kind::episode)
        return "SKY" + std::to_string(name.episode);
    // MAP11 gives SKY1, MAP12 and MAP20 give SKY2, and MAP21 gives SKY3.
    return name.number < 12 ? "SKY1" : name.number < 21 ? "SKY2" : "SKY3";
}

// The first few items, and how many more: a finding stays one readable line however many
// maps it is about (the report's lumps list them all).
std::string joined(const std::vector<std::string>& items, const char* separator = ", ") {
    // Twelve items give the first ten followed by "and 2 more"; exactly ten are shown without a
    // tail.
    constexpr size_t shown = 10;
    std::string out;
    for (size_t i = 0; i < items.size() && i < shown; ++i)
        out += (i ? separator : "") + items[i];
    if (items.size() > shown)
        out += format("%sand %s more", {separator, std::to_string(items.size() - shown)});
    return out;
}

} // namespace

// `musicGiven` and `skyGiven` must hold the new map names in upper case, as they are looked up
// that way. Without an `output` no map counts as led to, so every map outside the ranges is
// reported.
std::vector<CheckFinding> checkMapSlots(const MapList& maps, const std::set<std::string>& musicGiven,
                                        const std::set<std::string>& skyGiven, const WAD* output) {
    std::vector<CheckFinding> findings;
    // Read from the output's definitions only when some map is past the ranges.
    std::optional<std::set<std::string>> ledTo;
    auto isLedTo = [&](const std::string& name) {
        if (!ledTo) {
            // Filled even when there is no output, so that the lookup below has a set to read and
            // the lumps are gone through only once. The output must therefore hold its definitions
            // before the first call.
            ledTo.emplace();
            if (output)
                output->lumps().forEach([&](const LumpRef& lump) {
                    if (lump->name() != "MAPINFO" && lump->name() != "ZMAPINFO" && lump->name() != "UMAPINFO")
                        return;
                    const ByteView data = lump->data();
                    // Joins the maps of all definition lumps: a map that any one of them leads to
                    // counts as reachable. The set owns its strings, so it does not depend on the
                    // lump data afterwards.
                    ledTo->merge(
                        mapsLedTo(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
                });
        }
        return ledTo->contains(upperCase(name));
    };
    // A renamed map reads like "MAP17 (MAP01 of b.wad)", one that kept its name like "MAP33
    // (b.wad)".
    auto described = [](const MapMarker& map) {
        if (map.inputName.empty())
            return format("%s (%s)", {map.name, map.wad->file() ? map.wad->file()->path() : "?"});
        return format("%s (%s of %s)", {map.name, map.inputName, map.wad->file() ? map.wad->file()->path() : "?"});
    };
    auto markerOf = [](const MapMarker& map) {
        // `start` is the position of THINGS or TEXTMAP, so the marker lies one before it; `start`
        // must be at least 1, or the subtraction wraps.
        const LumpRef marker = map.wad->lumps().at(map.start - 1);
        return LumpOrigin{marker->source(), marker->position()};
    };

    CheckFinding past{CheckKind::unreachableMap, {}, {}, {}};
    std::vector<std::string> pastNames;
    CheckFinding music{CheckKind::slotMusic, {}, {}, {}}, sky{CheckKind::slotSky, {}, {}, {}};
    std::vector<std::string> musicNames, skyNames;
    maps.maps().forEach([&](const MapMarker& map) {
        const std::optional<MapName> name = parseMapName(map.name);
        if (!name)
            return;
        // The range test comes first, so the output's lumps are read only for a map that fails it.
        if (!reachable(*name) && !isLedTo(map.name)) {
            pastNames.push_back(described(map));
            past.lumps.push_back(markerOf(map));
        }
        // From here on only renamed maps matter; a map that kept its name kept its slot's music
        // and sky as well.
        if (map.inputName.empty())
            return;
        const std::optional<MapName> old = parseMapName(map.inputName);
        // Old and new slot are compared only within one kind and from a slot in the ranges, so
        // MAP01 placed as E1M1, or a map that was MAP40, gets no music or sky finding.
        if (!old || old->kind != name->kind || !reachable(*old))
            return;
        const std::string key = upperCase(map.name);
        if (!musicGiven.contains(key)) {
            musicNames.push_back(described(map));
            music.lumps.push_back(markerOf(map));
        }
        // Unlike music, the sky is reported only when it differs: MAP01 renamed to MAP17 goes from
        // SKY1 to SKY2 and is listed, while MAP01 renamed to MAP05 keeps SKY1 and is not.
        if (!skyGiven.contains(key) && slotSky(*old) != slotSky(*name)) {
            skyNames.push_back(format("%s: %s instead of %s", {described(map), slotSky(*name), slotSky(*old)}));
            sky.lumps.push_back(markerOf(map));
        }
    });

    if (!pastNames.empty()) {
        // The message may be cut to ten names, but the finding's lumps still hold the marker of
        // each map.
        past.message = format("Maps past MAP32 and E4M9, which no level sequence of the engines leads to: %s.",
                              {joined(pastNames)});
        past.remedy = "Place them in free slots with --map=INPUT:OLD=NEW, or lead to them with next in UMAPINFO "
                      "or MAPINFO.";
        findings.push_back(std::move(past));
    }
    if (!musicNames.empty()) {
        music.message = format("Renamed maps play the music of their new slot: %s.", {joined(musicNames)});
        music.remedy = "To keep their own, give it with music in UMAPINFO or MAPINFO.";
        findings.push_back(std::move(music));
    }
    if (!skyNames.empty()) {
        sky.message = format("Renamed maps show the sky of their new slot: %s.", {joined(skyNames, "; ")});
        sky.remedy = "To keep their own, give it with skytexture in UMAPINFO or sky1 in MAPINFO.";
        findings.push_back(std::move(sky));
    }
    return findings;
}

} // namespace torvanel
