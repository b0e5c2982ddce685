#include "clsMapList.h"

#include "clsError.h"
#include "clsWAD.h"
#include "modUtil.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

namespace {

std::string_view Mid(std::string_view Text, std::size_t Start, std::size_t Length) {
    if (Start >= Text.size()) return {};
    return Text.substr(Start, Length);
}

}  // namespace

bool clsMapList::IsMapLump(std::string_view Name) {
    return std::find(MapLumpNames.begin(), MapLumpNames.end(), Name) != MapLumpNames.end();
}

std::array<std::int32_t, clsMapList::nMapLumps> clsMapList::MapLumps(const clsWAD& WAD, std::int32_t Marker) {
    std::array<std::int32_t, nMapLumps> found;
    found.fill(-1);
    // The map's lumps are the run of map lump names right after its marker; the
    // first other name (MAPINFO, DEHACKED, the next marker) or a name met twice
    // (the next map's THINGS) ends it.
    for (std::int32_t i = Marker + 1; Marker >= 0 && i < WAD.NumLumps(); ++i) {
        std::string name = WAD.LumpName(i);
        auto known = std::find(MapLumpNames.begin(), MapLumpNames.end(), name);
        if (known == MapLumpNames.end()) break;
        std::int32_t& slot = found[static_cast<std::size_t>(known - MapLumpNames.begin())];
        if (slot != -1) break;
        slot = i;
    }
    return found;
}

std::shared_ptr<clsMap> clsMapList::AddMap() {
    Maps_.push_back(std::make_shared<clsMap>());
    return Maps_.back();
}

std::shared_ptr<clsMap> clsMapList::GetMap(std::int32_t Index) const {
    if (Index < 0 || Index >= nMaps()) throw clsError(-1, "clsMapList.GetMap", "Map index out of bounds");
    return Maps_[Index];
}

void clsMapList::ParseMapName(std::string_view Name, std::int32_t& Episode, std::int32_t& Map) {
    Episode = 0;
    Map = 0;
    if (Name.starts_with("E")) {
        Episode = Val(Mid(Name, 1, 1));
        Map = Val(Mid(Name, 3, 1));
    } else if (Name.starts_with("MAP")) {
        Map = Val(Mid(Name, 3, 2));
    }
}

std::shared_ptr<clsMap> clsMapList::GetMapFromMarker(std::string_view Marker) const {
    return MapOfFile(nullptr, Marker);
}

std::shared_ptr<clsMap> clsMapList::MapOfFile(const clsWAD* WAD, std::string_view Marker) const {
    std::int32_t episode = 0, map = 0;
    ParseMapName(Marker, episode, map);
    for (const auto& candidate : Maps_)
        if ((WAD == nullptr || candidate->Source.get() == WAD) && candidate->Episode == episode &&
            candidate->Map == map)
            return candidate;
    return nullptr;
}

void clsMapList::Sort() {
    // Stable, so maps whose names are equal keep their relative order.
    std::stable_sort(Maps_.begin(), Maps_.end(),
                     [](const auto& a, const auto& b) { return a->MarkerName() < b->MarkerName(); });
}

std::vector<std::string> clsMapList::Tokenize(std::string_view Data) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : Data) {
        if (c == '\n' || c == ' ') {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // An empty last token carries nothing and must not read as a marker.
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

void clsMapList::LoadFromWAD(const std::shared_ptr<clsWAD>& WAD) {
    // Position 0 can only be a marker, never a map's THINGS.
    for (std::int32_t i = 1; i < WAD->NumLumps(); ++i) {
        std::string name = WAD->LumpName(i);
        if (name == "THINGS") {
            auto map = std::make_shared<clsMap>();
            map->LumpIndex = i - 1;
            map->Source = WAD;
            ParseMapName(WAD->LumpName(i - 1), map->Episode, map->Map);
            map->HexenFormat = MapLumps(*WAD, i - 1)[Behavior] != -1;
            Maps_.push_back(std::move(map));
        }
    }
    Sort();

    std::int32_t m = WAD->NumForName("MAPINFO");
    if (m == -1) return;
    ByteString data = WAD->LumpGet(m);
    std::vector<std::string> tokens =
        Tokenize(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    // This file's maps by their numbers, the first in list order for each, as a scan of
    // the list would find them: a MAPINFO of many entries must not rescan every map.
    std::map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<clsMap>> ownMaps;
    for (const auto& candidate : Maps_)
        if (candidate->Source == WAD) ownMaps.emplace(std::make_pair(candidate->Episode, candidate->Map), candidate);
    auto isMap = [&](std::size_t i) { return LowerCase(tokens[i]) == "map"; };
    std::size_t i = 0;
    while (i < tokens.size() && !isMap(i)) ++i;
    // A "map" token that is the last token has no marker and nothing to name.
    while (i + 1 < tokens.size()) {
        std::string marker = UpperCase(tokens[i + 1]);
        std::size_t next = i + 2;
        while (next < tokens.size() && !isMap(next)) ++next;
        std::string text = "map " + marker;
        for (std::size_t k = i + 2; k < next; ++k) text += " " + tokens[k];
        // Only this file's maps: an entry naming a map the file lacks is dropped.
        std::int32_t episode = 0, number = 0;
        ParseMapName(marker, episode, number);
        if (auto found = ownMaps.find({episode, number}); found != ownMaps.end())
            found->second->InfoData = std::move(text);
        i = next;
    }
}

std::string clsMapList::RenameInfo(const std::string& Text, const std::string& Marker) {
    if (Text.size() < 4 || LowerCase(Text.substr(0, 4)) != "map ") return Text;
    std::size_t start = 4;
    std::size_t end = Text.find(' ', start);
    if (end == std::string::npos) end = Text.size();
    if (end == start) return Text;
    return Text.substr(0, start) + Marker + Text.substr(end);
}

void clsMapList::SaveToWAD(clsWAD& WAD) const {
    std::string info;
    for (const auto& map : Maps_) {
        if (!map->Source) throw clsError(-1, "clsMapList.SaveToWAD", "Map " + map->MarkerName() + " has no source WAD");
        WAD.LumpAdd(map->MarkerName(), {});
        const clsWAD& source = *map->Source;
        // Each lump by its name, so a map without REJECT does not hand the next
        // lump (a MAPINFO, a DEHACKED) to the destination under a map lump's
        // name. A map without one of its lumps still gets all of them, the
        // missing ones empty, so the destination stays a whole map.
        const auto lumps = MapLumps(source, map->LumpIndex);
        auto copy = [&](std::size_t k) {
            if (lumps[k] != -1)
                WAD.LumpCopy(MapLumpNames[k], source, lumps[k]);
            else
                WAD.LumpAdd(MapLumpNames[k], {});
        };
        for (std::size_t k = 0; k < Behavior; ++k) copy(k);
        if (map->HexenFormat) copy(Behavior);
        if (!map->InfoData.empty()) {
            if (!info.empty()) info += '\n';
            info += RenameInfo(map->InfoData, map->MarkerName());
        }
    }
    if (!info.empty()) WAD.LumpAdd("MAPINFO", ByteString(info.begin(), info.end()));
}
