// The console program's texture, ANIMATED and SWITCHES readers on arbitrary lump bytes.
//
// Input parts (fuzzsupport.h): an option byte, then the data of PNAMES, TEXTURE1,
// TEXTURE2, ANIMATED and SWITCHES, made into the lumps of one WAD in memory. Option
// bits: 1 leaves TEXTURE2 out, 2 sorts the textures, 4 puts the merged list in the
// Strife layout.
//
// Either a reader refuses its lump with its own error (TextureError, AnimatedError)
// and a message, or what it read survives being merged, written and read again: the
// same textures with the same sizes, placements and patch names, renumbered into the
// rebuilt PNAMES, and the same ANIMATED and SWITCHES entries.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "animatedlist.h"
#include "fuzzsupport.h"
#include "texturelist.h"
#include "wad.h"

using namespace torvanel;
using fuzzsupport::check;

namespace {

bool ascii(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 128)
            return false;
    return true;
}

LumpRef lump(const char* name, fuzzsupport::Span data) {
    return std::make_shared<Lump>(name, Bytes(data.begin(), data.end()));
}

void checkTextures(const fuzzsupport::Span* parts, uint8_t flags, Console& console) {
    WAD input(WADType::pwad);
    input.addLump(lump("PNAMES", parts[0]));
    input.addLump(lump("TEXTURE1", parts[1]));
    if (!(flags & 1))
        input.addLump(lump("TEXTURE2", parts[2]));

    TextureList read;
    try {
        read.readWad(input, "fuzz.wad");
    } catch (const TextureError& e) {
        check(std::strlen(e.what()) > 0, "a refused texture lump carries a message");
        return;
    }
    read.textures().forEach([&](const TextureDef& texture) {
        for (const PatchDef& patch : read.patches(texture))
            check(patch.patchIndex >= 0 && static_cast<size_t>(patch.patchIndex) < read.patchNames().size() &&
                      patch.name == read.patchNames()[static_cast<size_t>(patch.patchIndex)],
                  "every placement names an entry of its PNAMES");
    });

    TextureList merged;
    merged.setStrife(read.strife() || (flags & 4));
    merged.merge(read, console);
    try {
        merged.rebuildPatchNames();
    } catch (const TextureError& e) {
        // More distinct patch names than 16-bit patch numbers reach: refused, with a message.
        check(std::strlen(e.what()) > 0, "a refused patch table carries a message");
        return;
    }
    if (flags & 2)
        merged.sortByName(console);
    WAD output(WADType::pwad);
    merged.writeTextures(output);
    if (merged.textures().length() == 0) {
        check(output.lumps().length() == 0, "no textures write no TEXTURE1 and no PNAMES");
        return;
    }
    check(output.lumps().length() == 2, "textures write one TEXTURE1 and one PNAMES");

    // A record without placements has no Strife form that reads back as itself: its
    // zero patch count reads as the first half of a Doom column directory.
    bool emptyStrifeRecord = false;
    merged.textures().forEach([&](const TextureDef& texture) {
        emptyStrifeRecord = emptyStrifeRecord || (merged.strife() && texture.patchCount == 0);
    });
    if (emptyStrifeRecord)
        return;

    TextureList back;
    back.readWad(output, "merged.wad"); // what we wrote must read; a throw here is a finding
    check(back.strife() == merged.strife(), "the layout reads back as written");
    check(back.patchNames().size() == merged.patchNames().size(), "PNAMES reads back whole");
    for (size_t i = 0; i < merged.patchNames().size(); ++i)
        check(back.patchNames()[i] == fuzzsupport::writtenName(merged.patchNames()[i].str()), "patch names read back");
    check(back.textures().length() == merged.textures().length(), "every texture reads back");
    for (uint32_t i = 0; i < merged.textures().length(); ++i) {
        const TextureDef& want = merged.textures().at(i);
        const TextureDef& got = back.textures().at(i);
        check(got.name == fuzzsupport::writtenName(want.name.str()) && got.width == want.width && got.height == want.height &&
                  got.patchCount == want.patchCount,
              "a texture reads back with its name and size");
        const auto wantPatches = merged.patches(want);
        const auto gotPatches = back.patches(got);
        for (size_t k = 0; k < wantPatches.size(); ++k)
            check(gotPatches[k].originX == wantPatches[k].originX && gotPatches[k].originY == wantPatches[k].originY &&
                      gotPatches[k].patchIndex == wantPatches[k].patchIndex &&
                      gotPatches[k].name == fuzzsupport::writtenName(wantPatches[k].name.str()),
                  "a placement reads back");
    }
}

void checkTables(const fuzzsupport::Span* parts, Console& console) {
    WAD input(WADType::pwad);
    input.addLump(lump("ANIMATED", parts[0]));
    input.addLump(lump("SWITCHES", parts[1]));
    AnimatedList read(console);
    try {
        read.addWad(input, "fuzz.wad");
    } catch (const AnimatedError& e) {
        check(std::strlen(e.what()) > 0, "a refused table carries a message");
        return;
    }
    for (const AnimateDef& def : read.animated())
        check(def.kind != 255, "no entry of ANIMATED is its terminator");
    for (const SwitchesDef& def : read.switches())
        check(def.episode != 0, "no entry of SWITCHES is its terminator");

    WAD output(WADType::pwad);
    read.writeAnimated(output);
    read.writeSwitches(output);
    check(output.lumps().get("ANIMATED")->size() == 23 * (read.animated().size() + 1), "ANIMATED is 23 bytes a record");
    check(output.lumps().get("SWITCHES")->size() == 20 * (read.switches().size() + 1), "SWITCHES is 20 bytes a record");

    AnimatedList back(console);
    back.addWad(output, "merged.wad"); // what we wrote must read; a throw here is a finding
    bool allAscii = true;
    for (const AnimateDef& def : read.animated())
        allAscii = allAscii && ascii(def.endName) && ascii(def.startName);
    for (const SwitchesDef& def : read.switches())
        allAscii = allAscii && ascii(def.offName) && ascii(def.onName);
    // Names with bytes of 128 and more are written as "?", which may make two pairs one.
    if (allAscii) {
        check(back.animated() == read.animated(), "ANIMATED reads back as written");
        check(back.switches() == read.switches(), "SWITCHES reads back as written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<fuzzsupport::Span> parts = fuzzsupport::splitParts(data, size, 6);
    const uint8_t flags = parts[0].empty() ? 0 : parts[0][0];
    std::ostringstream out;
    Console console(out, false);
    checkTextures(&parts[1], flags, console);
    checkTables(&parts[4], console);
    return 0;
}
