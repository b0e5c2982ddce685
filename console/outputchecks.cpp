#include "outputchecks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <tuple>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "console.h"
#include "format.h"
#include "util.h"
#include "spritenames.h"

namespace torvanel {

namespace {

// "TROOA2A8 (a.wad, lump 5)", or the name alone for a lump the merge made.
std::string describe(const Lump& lump) {
    if (!lump.source())
        return lump.name();
    return format("%s (%s, lump %s)", {lump.name(), lump.source()->path(), std::to_string(lump.position())});
}

std::string describeAll(const std::vector<LumpRef>& lumps) {
    std::string text;
    for (size_t i = 0; i < lumps.size(); ++i)
        text += (i ? ", " : "") + describe(*lumps[i]);
    return text;
}

std::vector<LumpOrigin> originsOf(const std::vector<LumpRef>& lumps) {
    std::vector<LumpOrigin> all;
    for (const LumpRef& lump : lumps)
        for (const LumpOrigin& origin : lump->origins())
            all.push_back(origin);
    return all;
}

// The members of one namespace of the output, in order. The markers are the ones the
// merge wrote; every member came from an input.
std::vector<LumpRef> members(const CheckedOutput& out, const std::string& ns) {
    std::vector<LumpRef> found;
    const Directory& lumps = out.output->lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const ReportPart& part = (*out.parts)[i];
        LumpRef lump = lumps.at(i);
        if (part.section == "namespace" && part.group == ns && lump->source())
            found.push_back(lump);
    }
    return found;
}

void checkLumpCount(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    const uint32_t count = out.output->lumps().length();
    if (count > maxPortableLumps)
        findings.push_back({"lump-limit",
                            format("the output has %s lumps; the original engine and ports that keep to it refuse a "
                                   "PWAD of more than %s.",
                                   {std::to_string(count), std::to_string(maxPortableLumps)}),
                            {},
                            "Merge the inputs into two outputs, each under the limit."});
}

// Lumps that come from more than one input can be settled by the merge: with whole
// frames, the latest input's lumps of a frame replace the others. Lumps of one input
// can only be renamed there.
std::string spriteRemedy(const CheckedOutput& out, const std::vector<LumpRef>& lumps) {
    std::vector<const InputFile*> inputs;
    for (const LumpRef& lump : lumps)
        if (std::find(inputs.begin(), inputs.end(), lump->source()) == inputs.end())
            inputs.push_back(lump->source());
    if (inputs.size() > 1 && !out.spriteFrames)
        return "Merge with --sprite-frames=true: the last input's lumps of a frame then replace every earlier one.";
    return format("Rename or leave out one of the lumps in %s.", {inputs.empty() || !inputs[0] ? std::string("its input")
                                                                                              : inputs[0]->path()});
}

// The original engine stops when two lumps stand for one rotation of a sprite frame. A
// frame with both a rotation-0 lump and rotated ones loads; from each angle, engines
// show whichever lump comes last in the namespace, so what is ignored depends on the
// order (which sorting decides).
std::string shownOf(const std::vector<LumpRef>& zero, const std::vector<LumpRef>& rotated,
                    const std::unordered_map<const Lump*, size_t>& order) {
    size_t lastZero = 0, firstRotated = SIZE_MAX, lastRotated = 0;
    for (const LumpRef& lump : zero)
        lastZero = std::max(lastZero, order.at(lump.get()));
    for (const LumpRef& lump : rotated) {
        firstRotated = std::min(firstRotated, order.at(lump.get()));
        lastRotated = std::max(lastRotated, order.at(lump.get()));
    }
    if (lastZero < firstRotated)
        return "engines show the rotated lumps and ignore the rotation-0 one, which comes before them";
    if (lastZero > lastRotated)
        return "engines show the rotation-0 lump from every angle and ignore the rotated ones, which come before it";
    return "engines show, from each angle, whichever of them comes last in the output";
}

void checkSpriteFrames(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    struct Frame {
        std::array<std::vector<LumpRef>, 9> rotations;
    };
    std::map<std::string, Frame> frames; // by sprite and frame letter, in name order
    std::unordered_map<const Lump*, size_t> order; // each lump's place in the namespace
    for (const LumpRef& lump : members(out, "SS")) {
        order.emplace(lump.get(), order.size());
        for (const SpriteRotation& covered : spriteRotations(lump->name()))
            frames[covered.frame].rotations[static_cast<size_t>(covered.rotation)].push_back(lump);
    }
    for (const auto& [frame, found] : frames) {
        std::vector<LumpRef> rotated;
        for (size_t r = 1; r <= 8; ++r)
            for (const LumpRef& lump : found.rotations[r])
                if (std::find(rotated.begin(), rotated.end(), lump) == rotated.end())
                    rotated.push_back(lump);
        if (!found.rotations[0].empty() && !rotated.empty()) {
            std::vector<LumpRef> both = found.rotations[0];
            both.insert(both.end(), rotated.begin(), rotated.end());
            findings.push_back({"sprite-frame",
                                format("sprite frame %s has both a rotation-0 lump (%s) and rotated lumps (%s): %s.",
                                       {frame, describeAll(found.rotations[0]), describeAll(rotated),
                                        shownOf(found.rotations[0], rotated, order)}),
                                originsOf(both), spriteRemedy(out, both)});
        }
        for (size_t r = 0; r <= 8; ++r) {
            if (found.rotations[r].size() > 1)
                findings.push_back({"sprite-frame",
                                    format("sprite frame %s rotation %s is covered by more than one lump: %s.",
                                           {frame, std::to_string(r), describeAll(found.rotations[r])}),
                                    originsOf(found.rotations[r]), spriteRemedy(out, found.rotations[r])});
        }
    }
}

void checkNameClashes(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    std::unordered_map<std::string, LumpRef> flats;
    for (const LumpRef& lump : members(out, "FF"))
        flats.emplace(lump->name(), lump);
    for (const LumpRef& patch : members(out, "PP")) {
        auto it = flats.find(patch->name());
        if (it != flats.end())
            findings.push_back({"name-clash",
                                format("%s is both a flat (%s) and a patch (%s).",
                                       {patch->name(), describe(*it->second), describe(*patch)}),
                                originsOf({it->second, patch}),
                                format("Rename the flat or the patch %s in its input (and what uses it).",
                                       {patch->name()})});
    }
}

// The animations of the original game, for an output without ANIMATED of its own.
const std::vector<AnimateDef>& builtInAnimations() {
    static const std::vector<AnimateDef> table = [] {
        std::vector<AnimateDef> defs;
        const char* flats[][2] = {{"NUKAGE1", "NUKAGE3"}, {"FWATER1", "FWATER4"}, {"SWATER1", "SWATER4"},
                                  {"LAVA1", "LAVA4"},     {"BLOOD1", "BLOOD3"},   {"RROCK05", "RROCK08"},
                                  {"SLIME01", "SLIME04"}, {"SLIME05", "SLIME08"}, {"SLIME09", "SLIME12"}};
        const char* textures[][2] = {{"BLODGR1", "BLODGR4"},   {"SLADRIP1", "SLADRIP3"}, {"BLODRIP1", "BLODRIP4"},
                                     {"FIREWALA", "FIREWALL"}, {"GSTFONT1", "GSTFONT3"}, {"FIRELAV3", "FIRELAVA"},
                                     {"FIREMAG1", "FIREMAG3"}, {"FIREBLU1", "FIREBLU2"}, {"ROCKRED1", "ROCKRED3"},
                                     {"BFALL1", "BFALL4"},     {"SFALL1", "SFALL4"},     {"WFALL1", "WFALL4"},
                                     {"DBRAIN1", "DBRAIN4"}};
        for (auto& [first, last] : flats)
            defs.push_back(AnimateDef{0, last, first, 8});
        for (auto& [first, last] : textures)
            defs.push_back(AnimateDef{1, last, first, 8});
        return defs;
    }();
    return table;
}

// The names between the last `first` and the last `last` of an input's directory, both
// included, markers left out: the frames of the animation as that input had them.
std::vector<std::string> framesInInput(const Directory& lumps, const std::string& first, const std::string& last) {
    std::vector<std::string> names;
    if (!lumps.contains(first) || !lumps.contains(last))
        return names;
    const uint32_t from = lumps.get(first)->position();
    const uint32_t to = lumps.get(last)->position();
    for (uint32_t i = from; i <= to && i < lumps.length(); ++i) {
        LumpRef lump = lumps.at(i);
        if (lump->size() > 0)
            names.push_back(lump->name());
    }
    return names;
}

// An animation runs over the entries of its list from its first frame to its last. Both
// must be in the list, the last after the first; a flat range must hold the frames that
// the input of its first frame had between them, as that input had them.
void checkAnimations(const CheckedOutput& out, const std::vector<const WAD*>& inputs,
                     std::vector<CheckFinding>& findings) {
    const std::vector<LumpRef> flats = members(out, "FF");
    std::vector<std::string> textureNames;
    // Texture numbers run through TEXTURE1 and then TEXTURE2.
    for (const TextureList::Textures* list : {out.textures, out.texture2})
        if (list)
            list->forEach([&](const TextureDef& texture) { textureNames.push_back(texture.name); });

    const std::vector<AnimateDef>& animations =
        out.animations && !out.animations->empty() ? *out.animations : builtInAnimations();
    for (const AnimateDef& animation : animations) {
        const bool isFlat = animation.kind == 0;
        const std::string what = format("the %s animation from %s to %s",
                                        {isFlat ? "flat" : "texture", animation.startName, animation.endName});
        const std::string listName = isFlat ? "the output's flats" : "the output's TEXTURE1";
        auto position = [&](const std::string& name) -> long {
            if (isFlat) {
                for (size_t i = 0; i < flats.size(); ++i)
                    if (flats[i]->name() == name)
                        return static_cast<long>(i);
            } else {
                for (size_t i = 0; i < textureNames.size(); ++i)
                    if (textureNames[i] == name)
                        return static_cast<long>(i);
            }
            return -1;
        };
        const long first = position(animation.startName);
        const long last = position(animation.endName);
        if (first < 0 && last < 0)
            continue; // nothing of it in this output
        auto entry = [&](long at) {
            return isFlat ? describe(*flats[static_cast<size_t>(at)]) : textureNames[static_cast<size_t>(at)];
        };
        // Sorting is what moves frames apart; without it, the frames must come from one
        // input in their order.
        const std::string remedy =
            isFlat && out.sortNs          ? std::string("Merge with --sort-ns=false to keep each input's order of flats.")
            : !isFlat && out.sortTextures ? std::string("Merge with --sort-textures=false to keep each input's order "
                                                        "of textures.")
                                          : format("Give every frame from %s to %s in one input, in order.",
                                                   {animation.startName, animation.endName});
        std::vector<LumpRef> involved;
        if (isFlat) {
            if (first >= 0)
                involved.push_back(flats[static_cast<size_t>(first)]);
            if (last >= 0)
                involved.push_back(flats[static_cast<size_t>(last)]);
        }
        if (first < 0 || last < 0) {
            const std::string& missing = first < 0 ? animation.startName : animation.endName;
            findings.push_back({"animation-range",
                                format("%s has %s but no %s in %s.",
                                       {what, entry(first < 0 ? last : first), missing, listName}),
                                originsOf(involved),
                                format("Add %s to an input, or rename %s.",
                                       {missing, first < 0 ? animation.endName : animation.startName})});
            continue;
        }
        if (last < first) {
            findings.push_back({"animation-range",
                                format("%s ends before it starts: %s comes before %s in %s.",
                                       {what, entry(last), entry(first), listName}),
                                originsOf(involved), remedy});
            continue;
        }
        if (!isFlat)
            continue;
        const InputFile* defining = flats[static_cast<size_t>(first)]->source();
        const WAD* input = nullptr;
        for (const WAD* wad : inputs)
            if (wad->file() == defining)
                input = wad;
        if (!input)
            continue;
        std::vector<std::string> expected = framesInInput(input->lumps(), animation.startName, animation.endName);
        std::vector<LumpRef> range(flats.begin() + first, flats.begin() + last + 1);
        std::vector<std::string> actual;
        for (const LumpRef& lump : range)
            actual.push_back(lump->name());
        if (actual != expected) {
            std::string had;
            for (size_t i = 0; i < expected.size(); ++i)
                had += (i ? ", " : "") + expected[i];
            findings.push_back({"animation-range",
                                format("%s runs over %s in the output, but %s, which defines it, has %s.",
                                       {what, describeAll(range), defining->path(), had}),
                                originsOf(range), remedy});
        }
    }
}

// Ports look names of textures, flats and patches up without regard to case.
std::string upper(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The names of an IWAD's flats: its lumps between F_START (or FF_START) and F_END (or
// FF_END).
std::unordered_set<std::string> iwadFlats(const WAD& iwad) {
    std::unordered_set<std::string> names;
    bool inside = false;
    const Directory& lumps = iwad.lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const std::string name = upper(lumps.at(i)->name());
        if (name == "F_START" || name == "FF_START")
            inside = true;
        else if (name == "F_END" || name == "FF_END")
            inside = false;
        else if (inside)
            names.insert(name);
    }
    return names;
}

// Every texture of the output names patches that a port finds among the lumps of the
// output or the IWAD; a port stops at one it cannot find.
void checkPatches(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    if (!out.iwad || !out.texturesWritten || !out.textures)
        return;
    std::unordered_set<std::string> lumps;
    for (const WAD* wad : {out.output, out.iwad})
        for (Directory::Position i = 0; i < wad->lumps().length(); ++i)
            lumps.insert(upper(wad->lumps().at(i)->name()));
    std::vector<LumpRef> texture1;
    if (out.output->lumps().contains("TEXTURE1"))
        texture1.push_back(out.output->lumps().get("TEXTURE1"));
    out.textures->forEach([&](const TextureDef& texture) {
        std::unordered_set<std::string> told;
        for (const PatchDef& patch : texture.patches) {
            if (lumps.contains(upper(patch.name)) || !told.insert(patch.name).second)
                continue;
            findings.push_back({"missing-patch",
                                format("texture %s names the patch %s, which neither the output nor %s holds.",
                                       {texture.name, patch.name, out.iwad->file()->path()}),
                                originsOf(texture1),
                                format("Add the patch %s to an input between P_START and P_END, or merge with "
                                       "--iwad=PATH of an IWAD that holds it.",
                                       {patch.name})});
        }
    });
}

// The names a map's sidedefs give their textures and its sectors their flats: binary
// SIDEDEFS (30 bytes each, three 8-byte names from byte 4) and SECTORS (26 bytes, two
// names from byte 4), or a TEXTMAP's texturetop/middle/bottom and texturefloor/ceiling.
void namesOfMap(const std::vector<LumpRef>& lumps, std::vector<std::pair<std::string, LumpRef>>& textures,
                std::vector<std::pair<std::string, LumpRef>>& flats) {
    for (const LumpRef& lump : lumps) {
        const std::string& name = lump->name();
        if (name == "SIDEDEFS" || name == "SECTORS") {
            const bool sides = name == "SIDEDEFS";
            const size_t record = sides ? 30 : 26;
            const ByteView data = lump->data();
            for (size_t at = 0; at + record <= data.size(); at += record) {
                ReadStream stream(ByteView(data.data() + at, record));
                stream.seek(4);
                for (int k = 0; k < (sides ? 3 : 2); ++k)
                    (sides ? textures : flats).emplace_back(readName(stream, 8), lump);
            }
        } else if (name == "TEXTMAP") {
            const ByteView data = lump->data();
            std::string text(data.begin(), data.end());
            std::string lower = text;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* key : {"texturetop", "texturemiddle", "texturebottom", "texturefloor", "textureceiling"}) {
                const bool flat = std::string_view(key).ends_with("floor") || std::string_view(key).ends_with("ceiling");
                for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1)) {
                    size_t i = at + std::strlen(key);
                    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
                        ++i;
                    if (i >= text.size() || text[i] != '=')
                        continue;
                    size_t open = text.find('"', i);
                    size_t close = open == std::string::npos ? open : text.find('"', open + 1);
                    if (close == std::string::npos)
                        continue;
                    (flat ? flats : textures).emplace_back(text.substr(open + 1, close - open - 1), lump);
                }
            }
        }
    }
}

// Every texture and flat a map of the output names is defined, the way a port resolves
// it: the output's TEXTURE1 (which, with the IWAD's textures as its base, stands for all
// of them), else the IWAD's; the output's flats and the IWAD's.
void checkMapNames(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    if (!out.iwad)
        return;
    std::unordered_set<std::string> textures;
    for (const TextureList::Textures* defined : out.texturesWritten ? std::array{out.textures, out.texture2}
                                                                    : std::array{out.iwadTextures, out.iwadTexture2})
        if (defined)
            defined->forEach([&](const TextureDef& texture) { textures.insert(upper(texture.name)); });
    std::unordered_set<std::string> flats = iwadFlats(*out.iwad);
    for (const LumpRef& flat : members(out, "FF"))
        flats.insert(upper(flat->name()));

    std::map<std::string, std::vector<LumpRef>> maps; // by map, in name order
    const Directory& lumps = out.output->lumps();
    std::vector<std::string> order;
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const ReportPart& part = (*out.parts)[i];
        if (part.section != "map")
            continue;
        if (!maps.contains(part.group))
            order.push_back(part.group);
        maps[part.group].push_back(lumps.at(i));
    }
    for (const std::string& map : order) {
        std::vector<std::pair<std::string, LumpRef>> usedTextures, usedFlats;
        namesOfMap(maps[map], usedTextures, usedFlats);
        for (const auto& [used, defining, kind, what] :
             {std::tuple{&usedTextures, &textures, "missing-texture", "texture"},
              std::tuple{&usedFlats, &flats, "missing-flat", "flat"}}) {
            std::unordered_set<std::string> told;
            for (const auto& [name, lump] : *used) {
                // "-" and an empty name stand for no texture.
                if (name.empty() || name[0] == '-' || defining->contains(upper(name)) || !told.insert(upper(name)).second)
                    continue;
                findings.push_back({kind,
                                    format("map %s uses the %s %s, which neither the output nor %s defines.",
                                           {map, what, name, out.iwad->file()->path()}),
                                    lump->origins(),
                                    format("Merge with --iwad=PATH of the IWAD the map was made for, or add the %s "
                                           "%s to an input.",
                                           {what, name})});
            }
        }
    }
}

// Ports that read UMAPINFO take a map's name, music and next map from its entry; a map
// without one, among maps that have theirs, gets the defaults instead.
void checkUmapinfo(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    if (!out.umapinfoMaps || out.umapinfoMaps->empty())
        return;
    const std::unordered_set<std::string> described(out.umapinfoMaps->begin(), out.umapinfoMaps->end());
    const Directory& lumps = out.output->lumps();
    std::string last;
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const ReportPart& part = (*out.parts)[i];
        if (part.section != "map" || part.group == last)
            continue;
        last = part.group;
        if (described.contains(upper(part.group)))
            continue;
        findings.push_back({"umapinfo-missing",
                            format("map %s has no entry in the output's UMAPINFO, which describes other maps: ports "
                                   "that read it give %s the default name, music and next map.",
                                   {part.group, part.group}),
                            lumps.at(i)->origins(),
                            format("Add an entry for %s to the UMAPINFO of one input.", {part.group})});
    }
}

std::string inputOf(const Lump& lump) { return lump.source() ? lump.source()->path() : std::string("an input"); }

// Merged, every field that two inputs set differently is told of, with the winner. Not
// merged, the loose-lump rule keeps the last DEHACKED: the inputs whose other patches it
// drops are told of, since ports that read every file's DEHACKED would apply them all.
void checkDehacked(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    if (!out.dehacked || out.dehacked->lumps().size() < 2)
        return;
    if (out.mergeDehacked) {
        for (const DehackedConflict& conflict : out.dehacked->conflicts()) {
            // Long texts (a whole startup screen) are shown by their start.
            const bool isText = conflict.section == "Text";
            const auto shown = [&](const std::string& text) {
                constexpr size_t kShown = 40;
                std::string start = printable(text.size() > kShown ? text.substr(0, kShown) : text);
                if (text.size() > kShown)
                    start += "...";
                return isText ? "\"" + start + "\"" : start;
            };
            std::string values;
            std::vector<LumpRef> involved;
            for (const auto& [lump, value] : conflict.values) {
                values += (values.empty() ? "" : ", ") + inputOf(*lump) + " " + shown(value);
                involved.push_back(lump);
            }
            findings.push_back({"dehacked-field",
                                format("DEHACKED %s %s: %s; %s's wins.",
                                       {conflict.section, shown(conflict.field), values,
                                        inputOf(*conflict.values.back().first)}),
                                originsOf(involved),
                                {}});
        }
        return;
    }
    const Directory& lumps = out.output->lumps();
    LumpRef kept;
    for (Directory::Position i = 0; i < lumps.length(); ++i)
        if ((*out.parts)[i].section == "loose" && lumps.at(i)->name() == "DEHACKED")
            kept = lumps.at(i);
    if (!kept)
        return;
    std::string dropped;
    std::vector<LumpRef> involved;
    for (const LumpRef& lump : out.dehacked->lumps()) {
        if (lump == kept || lump->dataEquals(*kept))
            continue;
        dropped += (dropped.empty() ? "" : ", ") + inputOf(*lump);
        involved.push_back(lump);
    }
    if (dropped.empty())
        return;
    involved.push_back(kept);
    findings.push_back({"dehacked-dropped",
                        format("the DEHACKED of %s is left out: the output holds %s's alone, while ports that read "
                               "every file's DEHACKED apply each input's in turn.",
                               {dropped, inputOf(*kept)}),
                        originsOf(involved),
                        "Merge with --merge-dehacked=true to keep every input's patch, in input order."});
}

} // namespace

std::vector<CheckFinding> checkOutput(const CheckedOutput& out, const std::vector<const WAD*>& inputs) {
    std::vector<CheckFinding> findings;
    checkLumpCount(out, findings);
    checkSpriteFrames(out, findings);
    checkAnimations(out, inputs, findings);
    checkNameClashes(out, findings);
    checkPatches(out, findings);
    checkMapNames(out, findings);
    checkUmapinfo(out, findings);
    checkDehacked(out, findings);
    return findings;
}

} // namespace torvanel
