#include "outputchecks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <bit>
#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "console.h"
#include "format.h"
#include "namespacelist.h"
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
        if (part.section == Section::ns && part.group == ns && lump->source())
            found.push_back(lump);
    }
    return found;
}

void checkLumpCount(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    const uint32_t count = out.output->lumps().length();
    if (count > maxPortableLumps)
        findings.push_back({CheckKind::lumpLimit,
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

struct SpriteFrame {
    std::array<std::vector<LumpRef>, 9> rotations;
};
using SpriteFrames = std::map<std::string, SpriteFrame>; // by sprite and frame letter, in name order

// The lumps of the inputs' sprite namespaces that stand for the rotations of `wanted`
// (by frame, a bit for each rotation), by frame and rotation. Namespaces as the merge
// reads them: opened by an empty "X_START" (S and SS are the sprites'), closed by any
// empty "X_END".
SpriteFrames spritesOfInputs(const std::vector<const WAD*>& inputs,
                             const std::unordered_map<std::string, unsigned>& wanted) {
    SpriteFrames frames;
    for (const WAD* input : inputs) {
        std::string open;
        const Directory& lumps = input->lumps();
        for (Directory::Position i = 0; i < lumps.length(); ++i) {
            LumpRef lump = lumps.at(i);
            if (open.empty()) {
                open = namespaceStartedBy(*lump);
            } else if (!namespaceEndedBy(*lump).empty()) {
                open.clear();
            } else if (open == "SS") {
                for (const SpriteRotation& covered : spriteRotations(lump->name())) {
                    auto bits = wanted.find(covered.frame);
                    if (bits != wanted.end() && (bits->second >> covered.rotation & 1))
                        frames[covered.frame].rotations[static_cast<size_t>(covered.rotation)].push_back(lump);
                }
            }
        }
    }
    return frames;
}

// The original engine stops when a sprite frame has both a rotation-0 lump and rotated
// ones, when two lumps stand for one rotation, or when a rotated frame lacks one.
void checkSpriteFrames(const CheckedOutput& out, const std::vector<const WAD*>& inputs,
                       std::vector<CheckFinding>& findings) {
    SpriteFrames frames;
    std::unordered_map<const Lump*, size_t> order; // each lump's place in the namespace
    for (const LumpRef& lump : members(out, "SS")) {
        order.emplace(lump.get(), order.size());
        for (const SpriteRotation& covered : spriteRotations(lump->name()))
            frames[covered.frame].rotations[static_cast<size_t>(covered.rotation)].push_back(lump);
    }
    // The rotations that rotated frames lack, and what the inputs had for them.
    std::unordered_map<std::string, unsigned> lacking;
    for (const auto& [frame, found] : frames) {
        unsigned bits = 0, rotations = 0;
        for (size_t r = 1; r <= 8; ++r)
            (found.rotations[r].empty() ? bits : rotations) |= 1u << r;
        if (found.rotations[0].empty() && rotations && bits)
            lacking.emplace(frame, bits);
    }
    const SpriteFrames inputSprites = lacking.empty() ? SpriteFrames{} : spritesOfInputs(inputs, lacking);
    for (const auto& [frame, found] : frames) {
        std::vector<LumpRef> rotated;
        for (size_t r = 1; r <= 8; ++r)
            for (const LumpRef& lump : found.rotations[r])
                if (std::find(rotated.begin(), rotated.end(), lump) == rotated.end())
                    rotated.push_back(lump);
        if (!found.rotations[0].empty() && !rotated.empty()) {
            std::vector<LumpRef> both = found.rotations[0];
            both.insert(both.end(), rotated.begin(), rotated.end());
            findings.push_back({CheckKind::spriteFrame,
                                format("sprite frame %s has both a rotation-0 lump (%s) and rotated lumps (%s): %s.",
                                       {frame, describeAll(found.rotations[0]), describeAll(rotated),
                                        shownOf(found.rotations[0], rotated, order)}),
                                originsOf(both), spriteRemedy(out, both)});
        }
        // A frame drawn by rotation needs all eight: the original engine stops at one
        // that lacks any. Told of where the merge lost a rotation that an input had (a
        // later input's frame takes away a mirrored lump that also stood for a rotation
        // of this one), not for a frame an input brought incomplete.
        if (found.rotations[0].empty() && !rotated.empty()) {
            std::string missing;
            size_t count = 0;
            std::vector<LumpRef> lost;
            for (size_t r = 1; r <= 8; ++r) {
                if (!found.rotations[r].empty())
                    continue;
                auto had = inputSprites.find(frame);
                if (had == inputSprites.end() || had->second.rotations[r].empty())
                    continue;
                missing += (count++ ? ", " : "") + std::to_string(r);
                for (const LumpRef& lump : had->second.rotations[r])
                    if (std::find(lost.begin(), lost.end(), lump) == lost.end())
                        lost.push_back(lump);
            }
            if (count > 0) {
                std::vector<LumpRef> about = rotated;
                about.insert(about.end(), lost.begin(), lost.end());
                findings.push_back({CheckKind::spriteFrame,
                                    format("sprite frame %s has no lump for rotation%s %s, though the inputs had %s: "
                                           "the original engine refuses a rotated frame that lacks any of the eight.",
                                           {frame, count > 1 ? "s" : "", missing, describeAll(lost)}),
                                    originsOf(about),
                                    format("Add lumps for rotation%s %s of %s to the input whose own frame took them "
                                           "away.",
                                           {count > 1 ? "s" : "", missing, frame})});
            }
        }
        for (size_t r = 0; r <= 8; ++r) {
            if (found.rotations[r].size() > 1)
                findings.push_back({CheckKind::spriteFrame,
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
            findings.push_back({CheckKind::nameClash,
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

// Stretches of two sequences of names compared in constant time each: prefix hashes of
// the names under two polynomial hashes modulo 2^61 - 1. Hundreds of animations over a
// namespace of hundreds of thousands of flats then cost one pass over each, not one per
// animation. (Two different stretches of equal length hash alike under both with a
// chance of about 2^-120.)
class NameHashes {
public:
    void add(const std::string& name) {
        uint64_t key = 0; // a lump's name: at most 8 bytes, none of them zero
        for (size_t i = 0; i < name.size() && i < 8; ++i)
            key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
        const uint64_t value = key % kPrime + 1;
        for (size_t k = 0; k < 2; ++k) {
            prefix_[k].push_back(addMod(mulMod(prefix_[k].back(), kBase[k]), value));
            power_[k].push_back(mulMod(power_[k].back(), kBase[k]));
        }
    }
    // The hashes of the `count` names from `from`.
    std::pair<uint64_t, uint64_t> of(size_t from, size_t count) const {
        auto one = [&](size_t k) {
            return addMod(prefix_[k][from + count], kPrime - mulMod(prefix_[k][from], power_[k][count]));
        };
        return {one(0), one(1)};
    }

private:
    static constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
    static constexpr uint64_t kBase[2] = {0x1F3D5B79A2C4E68Bull % kPrime, 0x2B7E151628AED2A6ull % kPrime};
    // a * b modulo 2^61 - 1, for a and b below it, in 64-bit pieces: with a = ah 2^31 + al
    // and b = bh 2^31 + bl, 2^62 is 2 and 2^61 is 1.
    static uint64_t mulMod(uint64_t a, uint64_t b) {
        const uint64_t ah = a >> 31, al = a & ((uint64_t{1} << 31) - 1);
        const uint64_t bh = b >> 31, bl = b & ((uint64_t{1} << 31) - 1);
        const uint64_t mid = al * bh + ah * bl;
        const uint64_t sum = ah * bh * 2 + (mid >> 30) + ((mid & ((uint64_t{1} << 30) - 1)) << 31) + al * bl;
        const uint64_t folded = (sum >> 61) + (sum & kPrime);
        return folded >= kPrime ? folded - kPrime : folded;
    }
    static uint64_t addMod(uint64_t a, uint64_t b) {
        const uint64_t sum = a + b;
        return sum >= kPrime ? sum - kPrime : sum;
    }
    std::vector<uint64_t> prefix_[2] = {{0}, {0}};
    std::vector<uint64_t> power_[2] = {{1}, {1}};
};

// An input's lumps that hold data, in directory order: the frames an animation has in
// it are the ones between its first and last frame.
struct InputFrames {
    std::vector<uint32_t> before;   // per directory position: how many such lumps come before it
    std::vector<uint32_t> position; // per such lump: its position
    NameHashes names;
};

InputFrames framesOf(const Directory& lumps) {
    InputFrames frames;
    frames.before.reserve(lumps.length() + 1);
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        frames.before.push_back(static_cast<uint32_t>(frames.position.size()));
        LumpRef lump = lumps.at(i);
        if (lump->size() > 0) {
            frames.position.push_back(i);
            frames.names.add(lump->name());
        }
    }
    frames.before.push_back(static_cast<uint32_t>(frames.position.size()));
    return frames;
}

// A list of `count` items that the message shows at most `kListed` of, with how many
// more there are.
constexpr size_t kListed = 8;
std::string listed(size_t count, const std::function<std::string(size_t)>& item) {
    if (count == 0)
        return "none";
    std::string text;
    for (size_t i = 0; i < std::min(count, kListed); ++i)
        text += (i ? ", " : "") + item(i);
    if (count > kListed)
        text += format(" and %s more (%s in all)", {std::to_string(count - kListed), std::to_string(count)});
    return text;
}

// An animation runs over the entries of its list from its first frame to its last. Both
// must be in the list, the last after the first; a flat range must hold the frames that
// the input of its first frame had between them, as that input had them. Each animation
// gives at most one finding, whatever the length of its range.
void checkAnimations(const CheckedOutput& out, const std::vector<const WAD*>& inputs,
                     std::vector<CheckFinding>& findings) {
    const std::vector<LumpRef> flats = members(out, "FF");
    std::vector<LumpName> textureNames;
    // Texture numbers run through TEXTURE1 and then TEXTURE2.
    if (out.textures) {
        textureNames.reserve(out.textures->textures().length() + out.textures->texture2().length());
        for (const TextureList::Textures* list : {&out.textures->textures(), &out.textures->texture2()})
            list->forEach([&](const TextureDef& texture) { textureNames.push_back(texture.name); });
    }
    const std::vector<AnimateDef>& animations =
        out.animations && !out.animations->empty() ? *out.animations : builtInAnimations();
    // The first entry of each name that starts or ends an animation. Textures are looked
    // up by their 8-byte keys, as TEXTURE1 holds tens of thousands of them; a longer name
    // in the table names none.
    std::unordered_map<std::string, long> flatAt;
    NameIndex<LumpName> wantedTexture;
    std::vector<long> textureAt;
    for (const AnimateDef& animation : animations)
        for (const std::string* name : {&animation.startName, &animation.endName}) {
            if (animation.kind == 0)
                flatAt.emplace(*name, -1);
            else if (name->size() <= LumpName::width && wantedTexture.emplace(*name, textureAt.size()).second)
                textureAt.push_back(-1);
        }
    NameHashes flatNames;
    for (size_t i = 0; i < flats.size(); ++i) {
        auto wanted = flatAt.find(flats[i]->name());
        if (wanted != flatAt.end() && wanted->second < 0)
            wanted->second = static_cast<long>(i);
        flatNames.add(flats[i]->name());
    }
    for (size_t i = 0; i < textureNames.size(); ++i) {
        const uint32_t wanted = wantedTexture.find(textureNames[i]);
        if (wanted != wantedTexture.none && textureAt[wanted] < 0)
            textureAt[wanted] = static_cast<long>(i);
    }
    std::unordered_map<const InputFile*, const WAD*> inputOf;
    for (const WAD* wad : inputs)
        inputOf[wad->file()] = wad;
    std::unordered_map<const WAD*, InputFrames> framesByInput; // made when first needed
    for (const AnimateDef& animation : animations) {
        const bool isFlat = animation.kind == 0;
        const std::string what = format("the %s animation from %s to %s",
                                        {isFlat ? "flat" : "texture", animation.startName, animation.endName});
        const std::string listName = isFlat ? "the output's flats" : "the output's TEXTURE1";
        auto position = [&](const std::string& name) -> long {
            if (!isFlat) {
                const uint32_t at = name.size() <= LumpName::width ? wantedTexture.find(name) : wantedTexture.none;
                return at == wantedTexture.none ? -1 : textureAt[at];
            }
            auto it = flatAt.find(name);
            return it == flatAt.end() ? -1 : it->second;
        };
        const long first = position(animation.startName);
        const long last = position(animation.endName);
        if (first < 0 && last < 0)
            continue; // nothing of it in this output
        auto entry = [&](long at) {
            return isFlat ? describe(*flats[static_cast<size_t>(at)]) : textureNames[static_cast<size_t>(at)].str();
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
            findings.push_back({CheckKind::animationRange,
                                format("%s has %s but no %s in %s.",
                                       {what, entry(first < 0 ? last : first), missing, listName}),
                                originsOf(involved),
                                format("Add %s to an input, or rename %s.",
                                       {missing, first < 0 ? animation.endName : animation.startName})});
            continue;
        }
        if (last < first) {
            findings.push_back({CheckKind::animationRange,
                                format("%s ends before it starts: %s comes before %s in %s.",
                                       {what, entry(last), entry(first), listName}),
                                originsOf(involved), remedy});
            continue;
        }
        if (!isFlat)
            continue;
        const InputFile* defining = flats[static_cast<size_t>(first)]->source();
        auto found = inputOf.find(defining);
        if (!defining || found == inputOf.end())
            continue;
        const WAD* input = found->second;
        const Directory& lumps = input->lumps();
        // The frames as that input had them: between the last of each name, both included.
        size_t expectedFrom = 0, expectedCount = 0;
        if (lumps.contains(animation.startName) && lumps.contains(animation.endName)) {
            auto made = framesByInput.find(input);
            if (made == framesByInput.end())
                made = framesByInput.emplace(input, framesOf(lumps)).first;
            const InputFrames& frames = made->second;
            const uint32_t from = lumps.get(animation.startName)->position();
            const uint32_t to = lumps.get(animation.endName)->position();
            if (from <= to) {
                expectedFrom = frames.before[from];
                expectedCount = frames.before[std::min<size_t>(to + 1, lumps.length())] - expectedFrom;
            }
        }
        const size_t rangeCount = static_cast<size_t>(last - first + 1);
        const InputFrames* frames =
            framesByInput.contains(input) ? &framesByInput.at(input) : nullptr;
        if (rangeCount == expectedCount && frames &&
            flatNames.of(static_cast<size_t>(first), rangeCount) == frames->names.of(expectedFrom, expectedCount))
            continue;
        std::vector<LumpRef> shown(flats.begin() + first, flats.begin() + first + static_cast<long>(
                                                                                      std::min(rangeCount, kListed)));
        const std::string range =
            listed(rangeCount, [&](size_t i) { return describe(*flats[static_cast<size_t>(first) + i]); });
        const std::string had = listed(expectedCount, [&](size_t i) {
            return lumps.at(frames->position[expectedFrom + i])->name();
        });
        findings.push_back({CheckKind::animationRange,
                            format("%s runs over %s in the output, but %s, which defines it, has %s.",
                                   {what, range, defining->path(), had}),
                            originsOf(shown), remedy});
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
    out.textures->textures().forEach([&](const TextureDef& texture) {
        std::unordered_set<std::string> told;
        for (const PatchDef& patch : out.textures->patches(texture)) {
            const std::string name = patch.name.str();
            if (lumps.contains(upper(name)) || !told.insert(name).second)
                continue;
            findings.push_back({CheckKind::missingPatch,
                                format("texture %s names the patch %s, which neither the output nor %s holds.",
                                       {texture.name.str(), name, out.iwad->file()->path()}),
                                originsOf(texture1),
                                format("Add the patch %s to an input between P_START and P_END, or merge with "
                                       "--iwad=PATH of an IWAD that holds it.",
                                       {name})});
        }
    });
}

// A name as ports look it up, upper-cased, as one 64-bit key: the bytes in order from
// the lowest. 0 for a name that no lump, flat or texture can have (empty, longer than 8
// bytes, or holding a zero byte).
uint64_t upperKey(std::string_view name) {
    if (name.empty() || name.size() > 8)
        return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0)
            return 0;
        if (c >= 'a' && c <= 'z')
            c = static_cast<unsigned char>(c - 'a' + 'A');
        key |= static_cast<uint64_t>(c) << (8 * i);
    }
    return key;
}

// A set of name keys (never 0) in one flat table: a map's names are looked up by the
// hundred thousand, and a table of nodes would cost a cache miss for each.
class KeySet {
public:
    void insert(uint64_t key) {
        if (key == 0)
            return;
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        if (place(slots_, key))
            ++count_;
    }
    bool contains(uint64_t key) const {
        if (slots_.empty() || key == 0)
            return false;
        for (size_t i = mix(key) & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == key)
                return true;
            if (slots_[i] == 0)
                return false;
        }
    }

private:
    static size_t mix(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20); }
    static bool place(std::vector<uint64_t>& slots, uint64_t key) {
        for (size_t i = mix(key) & (slots.size() - 1);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == key)
                return false;
            if (slots[i] == 0) {
                slots[i] = key;
                return true;
            }
        }
    }
    void grow() {
        std::vector<uint64_t> bigger(std::max<size_t>(64, slots_.size() * 2), 0);
        for (uint64_t key : slots_)
            if (key)
                place(bigger, key);
        slots_ = std::move(bigger);
    }
    std::vector<uint64_t> slots_;
    size_t count_ = 0;
};

// The name in an 8-byte field of a map lump: the bytes before the first zero.
std::string_view fieldName(const uint8_t* field) {
    size_t n = 0;
    while (n < 8 && field[n])
        ++n;
    return {reinterpret_cast<const char*>(field), n};
}

// The names a TEXTMAP gives textures (texturetop, texturemiddle, texturebottom) and flats
// (texturefloor, textureceiling): each key's quoted values in the order of the text,
// one key after the other. A key, in any case and wherever it stands, counts when an
// '=' follows it; so the text is read once, from one '=' to the next.
struct TextmapNames {
    std::vector<std::string> textures, flats;
};

TextmapNames textmapNames(const Lump& lump) {
    static constexpr std::string_view kKeys[] = {"texturetop", "texturemiddle", "texturebottom", "texturefloor",
                                                 "textureceiling"};
    const ByteView data = lump.data();
    const char* text = reinterpret_cast<const char*>(data.data());
    const size_t size = data.size();
    const auto space = [&](size_t i) { return std::isspace(static_cast<unsigned char>(text[i])) != 0; };
    // Whether the `word.size()` bytes that end at `end` are the word, in any case.
    const auto endsWith = [&](size_t end, std::string_view word) {
        if (word.size() > end)
            return false;
        for (size_t k = 0; k < word.size(); ++k) {
            char c = text[end - word.size() + k];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != word[k])
                return false;
        }
        return true;
    };
    std::vector<std::string> byKey[std::size(kKeys)];
    for (const char* equals = size ? static_cast<const char*>(std::memchr(text, '=', size)) : nullptr; equals;
         equals = static_cast<const char*>(std::memchr(equals + 1, '=', static_cast<size_t>(text + size - equals - 1)))) {
        const size_t at = static_cast<size_t>(equals - text);
        size_t end = at;
        while (end > 0 && space(end - 1))
            --end;
        size_t key = 0;
        while (key < std::size(kKeys) && !endsWith(end, kKeys[key]))
            ++key;
        if (key == std::size(kKeys))
            continue;
        size_t i = at + 1;
        while (i < size && space(i))
            ++i;
        // Only a quoted value names anything; looking further for a quote would read
        // the rest of the text once per key.
        if (i >= size || text[i] != '"')
            continue;
        const char* close = static_cast<const char*>(std::memchr(text + i + 1, '"', size - i - 1));
        if (!close)
            continue;
        byKey[key].emplace_back(text + i + 1, close);
    }
    TextmapNames names;
    for (size_t key = 0; key < std::size(kKeys); ++key)
        for (std::string& name : byKey[key])
            (key < 3 ? names.textures : names.flats).push_back(std::move(name));
    return names;
}

// The key (upperKey) of the name in an 8-byte field, eight bytes at a time: the bytes
// from the first zero on are dropped, a to z become A to Z.
uint64_t fieldKey(const uint8_t* field) {
    // Written out, the eight bytes become one load where the compiler can make one.
    const auto at = [&](int i) { return static_cast<uint64_t>(field[i]) << (8 * i); };
    uint64_t v = at(0) | at(1) | at(2) | at(3) | at(4) | at(5) | at(6) | at(7);
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // The lowest byte marked here is the first zero byte (a borrow can mark only bytes
    // above it).
    const uint64_t zeros = (v - ones) & ~v & highs;
    if (zeros) {
        const int first = std::countr_zero(zeros) / 8;
        v = first ? v & (~uint64_t{0} >> (64 - 8 * first)) : 0;
    }
    // Each byte's low seven bits plus an offset carry into its high bit exactly when
    // the byte is at least 'a' (or above 'z'); no sum reaches the next byte.
    const uint64_t low = v & ~highs;
    const uint64_t fromA = low + (0x80 - 'a') * ones;
    const uint64_t pastZ = low + (0x80 - 'z' - 1) * ones;
    const uint64_t lowerCase = fromA & ~pastZ & ~v & highs;
    return v - (lowerCase >> 2);
}

// A name a map uses: its key, and its bytes, an 8-byte field of a binary lump or a
// TEXTMAP's value.
struct MapName {
    uint64_t key = 0;
    const uint8_t* field = nullptr;
    std::string_view text;
    std::string_view name() const { return field ? fieldName(field) : text; }
};

// Calls `visit(MapName, lump)` for every name the map's lumps give their textures (or,
// with `flats`, their flats), in the order of the lumps: binary SIDEDEFS (30 bytes
// each, three 8-byte names from byte 4) and SECTORS (26 bytes, two names from byte 4),
// or a TEXTMAP's values (read once into `textmaps`).
template <typename Visitor>
void forEachMapName(const std::vector<LumpRef>& lumps, bool flats,
                    std::unordered_map<const Lump*, TextmapNames>& textmaps, Visitor&& visit) {
    for (const LumpRef& lump : lumps) {
        const std::string& name = lump->name();
        if (name == (flats ? "SECTORS" : "SIDEDEFS")) {
            const size_t record = flats ? 26 : 30;
            const ByteView data = lump->data();
            for (size_t at = 0; at + record <= data.size(); at += record)
                for (size_t k = 0; k < (flats ? 2u : 3u); ++k) {
                    const uint8_t* field = data.data() + at + 4 + 8 * k;
                    visit(MapName{fieldKey(field), field, {}}, lump);
                }
        } else if (name == "TEXTMAP") {
            auto found = textmaps.find(lump.get());
            if (found == textmaps.end())
                found = textmaps.emplace(lump.get(), textmapNames(*lump)).first;
            for (const std::string& used : flats ? found->second.flats : found->second.textures)
                visit(MapName{upperKey(used), nullptr, used}, lump);
        }
    }
}

// Every texture and flat a map of the output names is defined, the way a port resolves
// it: the output's TEXTURE1 (which, with the IWAD's textures as its base, stands for all
// of them), else the IWAD's; the output's flats and the IWAD's. Names are compared as
// 64-bit keys: a map has hundreds of thousands of them.
void checkMapNames(const CheckedOutput& out, std::vector<CheckFinding>& findings) {
    if (!out.iwad)
        return;
    KeySet textures;
    if (const TextureList* defined = out.texturesWritten ? out.textures : out.iwadTextures)
        for (const TextureList::Textures* list : {&defined->textures(), &defined->texture2()})
            list->forEach([&](const TextureDef& texture) { textures.insert(upperKey(texture.name.str())); });
    KeySet flats;
    for (const std::string& flat : iwadFlats(*out.iwad))
        flats.insert(upperKey(flat));
    for (const LumpRef& flat : members(out, "FF"))
        flats.insert(upperKey(flat->name()));

    std::map<std::string, std::vector<LumpRef>> maps; // by map, in name order
    const Directory& lumps = out.output->lumps();
    std::vector<std::string> order;
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const ReportPart& part = (*out.parts)[i];
        if (part.section != Section::map)
            continue;
        if (!maps.contains(part.group))
            order.push_back(part.group);
        maps[part.group].push_back(lumps.at(i));
    }
    std::unordered_map<const Lump*, TextmapNames> textmaps;
    for (const std::string& map : order) {
        struct Kind {
            bool isFlat;
            const KeySet* defining;
            CheckKind kind;
            const char* what;
        };
        for (const Kind& k : {Kind{false, &textures, CheckKind::missingTexture, "texture"},
                              Kind{true, &flats, CheckKind::missingFlat, "flat"}}) {
            const KeySet* defining = k.defining;
            std::unordered_set<uint64_t> told;
            std::unordered_set<std::string> toldOther; // names no key can stand for
            // Keys met before, by a few bits of their hash: a name met again is settled,
            // whatever it was, and a map names the same few dozen over and over.
            std::array<uint64_t, 256> met{};
            forEachMapName(maps[map], k.isFlat, textmaps, [&](const MapName& used, const LumpRef& lump) {
                if (used.key) {
                    uint64_t& slot = met[(used.key * 0x9E3779B97F4A7C15ull) >> 56];
                    if (slot == used.key)
                        return;
                    slot = used.key;
                }
                // "-" and an empty name stand for no texture. (Most of a map's sidedef
                // names are "-": its key's first byte says so.)
                if (used.key ? (used.key & 0xFF) == '-' : used.name().empty() || used.name()[0] == '-')
                    return;
                if (defining->contains(used.key))
                    return;
                const std::string_view name = used.name();
                if (used.key ? !told.insert(used.key).second : !toldOther.insert(upper(std::string(name))).second)
                    return;
                findings.push_back({k.kind,
                                    format("map %s uses the %s %s, which neither the output nor %s defines.",
                                           {map, k.what, std::string(name), out.iwad->file()->path()}),
                                    lump->origins(),
                                    format("Merge with --iwad=PATH of the IWAD the map was made for, or add the %s "
                                           "%s to an input.",
                                           {k.what, std::string(name)})});
            });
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
        if (part.section != Section::map || part.group == last)
            continue;
        last = part.group;
        if (described.contains(upper(part.group)))
            continue;
        findings.push_back({CheckKind::umapinfoMissing,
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
            findings.push_back({CheckKind::dehackedField,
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
        if ((*out.parts)[i].section == Section::loose && lumps.at(i)->name() == "DEHACKED")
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
    findings.push_back({CheckKind::dehackedDropped,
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
    checkSpriteFrames(out, inputs, findings);
    checkAnimations(out, inputs, findings);
    checkNameClashes(out, findings);
    checkPatches(out, findings);
    checkMapNames(out, findings);
    checkUmapinfo(out, findings);
    checkDehacked(out, findings);
    return findings;
}

} // namespace torvanel
