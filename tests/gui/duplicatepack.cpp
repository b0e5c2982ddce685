/*
 * Builds a PWAD whose entries reuse the names of an IWAD with altered content, and works out the
 * questions a merge of such files raises. The pack is made from the IWAD's own lumps: pictures are
 * recoloured or shifted, flats get a changed square and textures a changed layout. The review then
 * loads the IWAD and the PWADs in order and remembers, per kind and name, the entry held so far. A
 * differing entry from a later WAD becomes a question. The questions point into the returned
 * source, so it has to outlive them.
 */
#include "duplicatepack.h"

#include "clsResourceLump.h"
#include "clsTexture.h"
#include "clsWAD.h"
#include "wadfixture.h"

#include "texturebuilder.h"
#include "wadbuilder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace fixture {

namespace {

// The cast keeps the bit pattern, so a negative offset survives: -9 is stored as 65527 and reads
// back as -9.
void PutS16(ByteString& Data, std::size_t At, std::int16_t Value) {
    testwad::putU16(Data, At, static_cast<std::uint16_t>(Value));
}

// A name of one or two characters counts as a marker too, so a real lump named that briefly never
// gets into the pack.
bool Marker(const std::string& Name) {
    return Name.ends_with("_START") || Name.ends_with("_END") || Name.size() <= 2;
}

// The lumps between Start and End, markers inside left out.
std::vector<testwad::ReadLump> Between(const testwad::ReadWad& Wad, const std::string& Start, const std::string& End) {
    // Empty lumps are dropped as well, since the callers read picture headers from what they get.
    // A Start marker that comes again after End opens the range again.
    std::vector<testwad::ReadLump> lumps;
    bool inside = false;
    for (const testwad::ReadLump& lump : Wad.lumps) {
        if (lump.name == Start) inside = true;
        else if (lump.name == End) inside = false;
        else if (inside && !Marker(lump.name) && !lump.data.empty()) lumps.push_back(lump);
    }
    return lumps;
}

// The picture's pixels in rows above Rows (all of them when none is there),
// each moved 16 places along the palette.
ByteString Recoloured(ByteString Data, int Rows) {
    const ByteString before = Data;
    const int width = GetS16(Data, 0);
    for (int column = 0; column < width; ++column) {
        // The table of column starts begins at byte 8 with four bytes per column, so column 3 has
        // its entry at byte 20.
        std::size_t post = static_cast<std::size_t>(GetS32(Data, 8 + 4 * static_cast<std::size_t>(column)));
        while (post < Data.size() && Data[post] != 255) {
            // A post holds its top row, its length, one padding byte, the pixels and one more
            // padding byte. A top row of 255 ends the column.
            const int top = Data[post], length = Data[post + 1];
            for (int i = 0; i < length && top + i < Rows; ++i) {
                std::uint8_t& pixel = Data[post + 3 + static_cast<std::size_t>(i)];
                // The sum wraps at 256, so colour 250 becomes 10.
                pixel = static_cast<std::uint8_t>(pixel + 16);
            }
            // Four bytes surround the pixels, so a post of 5 pixels takes 9 bytes.
            post += static_cast<std::size_t>(length) + 4;
        }
    }
    // When no pixel lies above Rows the copy is still equal to the original, so a second pass
    // covers all rows up to 256. That pass cannot call itself again, because Rows is then no
    // longer below 256.
    return Data == before && Rows < 256 ? Recoloured(Data, 256) : Data;
}

// Returns the first lump of that name, as a reference into Wad, which must stay alive while it is
// used. A missing name throws.
const testwad::ReadLump& Named(const testwad::ReadWad& Wad, const std::string& Name) {
    for (const testwad::ReadLump& lump : Wad.lumps)
        if (lump.name == Name) return lump;
    throw std::runtime_error(Name + " is not in the IWAD");
}

}  // namespace

clsPackCounts MakeDuplicatePack(const std::string& Path, const std::string& Iwad) {
    const testwad::ReadWad wad = testwad::readWadFile(Iwad);
    clsPackCounts counts;
    testwad::WadBuilder pack;

    pack.marker("PP_START");
    for (const testwad::ReadLump& lump : Between(wad, "P_START", "P_END")) {
        if (counts.Patches == 80) break;
        // Bytes 2 and 3 hold the height, so a picture 128 rows high is recoloured in rows 0 to 63
        // and keeps its lower half for comparison.
        pack.lump(lump.name, Recoloured(lump.data, GetS16(lump.data, 2) / 2));
        ++counts.Patches;
    }
    pack.marker("PP_END");

    pack.marker("FF_START");
    for (const testwad::ReadLump& lump : Between(wad, "F_START", "F_END")) {
        if (counts.Flats == 40) break;
        // Only flats of 64 by 64 pixels are taken, since the loop below computes positions with a
        // row length of 64.
        if (lump.data.size() != 4096) continue;
        ByteString flat = lump.data;
        // Changes a square of 16 by 16 pixels, from byte 16 * 64 + 16 = 1040 on. Flipping one bit
        // guarantees that each of them differs from before.
        for (int y = 16; y < 32; ++y)
            for (int x = 16; x < 32; ++x) flat[static_cast<std::size_t>(y * 64 + x)] ^= 0x20;
        pack.lump(lump.name, flat);
        ++counts.Flats;
    }
    pack.marker("FF_END");

    // POSSA1 first among the sprites that only move.
    std::vector<testwad::ReadLump> sprites{Named(wad, "POSSA1")};
    for (const testwad::ReadLump& lump : Between(wad, "S_START", "S_END"))
        if (lump.name != "POSSA1" && sprites.size() < 60) sprites.push_back(lump);
    pack.marker("SS_START");
    for (const testwad::ReadLump& lump : sprites) {
        ByteString sprite = lump.data;
        // The first 12 sprites keep their pixels and differ only in their offsets; the rest, up to
        // 48, are recoloured in the upper half. The 12 are counted in Sprites as well.
        if (counts.OffsetsOnly < 12) {
            PutS16(sprite, 4, static_cast<std::int16_t>(GetS16(sprite, 4) + 12));
            PutS16(sprite, 6, static_cast<std::int16_t>(GetS16(sprite, 6) - 9));
            ++counts.OffsetsOnly;
        } else {
            sprite = Recoloured(sprite, GetS16(sprite, 2) / 2);
        }
        pack.lump(lump.name, sprite);
        ++counts.Sprites;
    }
    pack.marker("SS_END");

    const std::vector<std::string> names = testwad::parsePnames(Named(wad, "PNAMES").data);
    std::vector<testwad::TextureSpec> textures;
    // BRNPOIS goes to the front wherever it turns up. The others need two patches or more, so that
    // moving the last one changes how it lies against the rest.
    for (const testwad::TextureSpec& texture :
         testwad::parseTextureLump(Named(wad, "TEXTURE1").data, testwad::Layout::doom))
        if (texture.name == "BRNPOIS") textures.insert(textures.begin(), texture);
        else if (textures.size() < 20 && texture.patches.size() >= 2) textures.push_back(texture);
    // BRNPOIS is added without regard to the limit, so the list can hold 21 textures here and the
    // last is cut.
    textures.resize(20);
    std::vector<std::string> used;
    for (testwad::TextureSpec& texture : textures) {
        if (texture.name == "BRNPOIS") {
            texture.width = 64;
            texture.patches.resize(1);
        } else {
            texture.patches.back().originX = static_cast<std::int16_t>(texture.patches.back().originX + 8);
        }
        // Numbered against the pack's own PNAMES.
        for (testwad::PatchSpec& patch : texture.patches) {
            // The numbers still refer to the IWAD's PNAMES and are replaced in order of first use:
            // 45, 12, 45 become 0, 1, 0, and used then holds just those two names.
            const std::string& name = names.at(static_cast<std::size_t>(patch.patch));
            auto at = std::find(used.begin(), used.end(), name);
            if (at == used.end()) at = used.insert(used.end(), name);
            patch.patch = static_cast<std::int16_t>(at - used.begin());
        }
        ++counts.Textures;
    }
    // Written after the loop, when used is complete. Both lumps must come from the same pass, or
    // the textures would refer to the wrong names.
    pack.lump("PNAMES", pnamesLump(used));
    pack.lump("TEXTURE1", textureLump(textures));
    pack.write(Path);
    return counts;
}

std::unique_ptr<clsReviewSource> ReviewOf(const std::string& Iwad, const std::vector<std::string>& PWADs) {
    auto source = std::make_unique<clsReviewSource>();
    std::vector<std::string> paths{Iwad};
    paths.insert(paths.end(), PWADs.begin(), PWADs.end());
    for (const std::string& path : paths) {
        auto wad = std::make_shared<clsWAD>();
        wad->WadOpen(path);
        source->WADs.push_back(wad);
    }
    const std::int32_t playpal = source->WADs[0]->NumForName("PLAYPAL");
    if (playpal != -1) source->Palette = source->WADs[0]->LumpGet(playpal);
    // This list gathers the patches of all the WADs, unlike the separate lists made per WAD below,
    // because a texture question may need patches from any of them.
    source->Patches.SetResourceType(PatchType);

    // What the merge holds under a name, per kind: the WAD's place and its lump or texture.
    struct Held {
        std::size_t WAD;
        std::shared_ptr<clsResourceLump> Lump;
        std::shared_ptr<clsTexture> Texture;
    };
    // Indexed by kind, with textures at 3. The order must agree with typeNames, which is indexed
    // by the same number.
    std::array<std::map<std::string, Held>, 4> merged;
    const char* typeNames[] = {"Patch", "Flat", "Sprite", "Texture"};
    std::int32_t number = 0;
    // A new item of the review: the entry merged from WAD From against the one of WAD Newer.
    auto add = [&](std::int32_t Kind, const std::string& Name, std::size_t From, std::size_t Newer) -> clsDuplicateQuestion& {
        clsReviewItem& item = source->Review.Items.emplace_back();
        clsDuplicateQuestion& q = item.Question;
        q.Kind = Kind;
        q.Name = Name;
        q.TypeName = typeNames[Kind];
        q.WAD1 = paths[From];
        q.WAD2 = paths[Newer];
        // A pointer into the source, which lives on the heap, so it stays valid when the owning
        // pointer is returned.
        q.Palette = &source->Palette;
        q.Number = ++number;
        // Place 0 is the IWAD, so the first PWAD, at place 1, gets index 0.
        item.PWAD = static_cast<std::int32_t>(Newer) - 1;
        return q;
    };
    for (std::size_t w = 0; w < paths.size(); ++w) {
        for (ResourceType kind : {PatchType, FlatType, SpriteType}) {
            auto list = std::make_unique<clsResourceList>();
            list->SetResourceType(kind);
            list->LoadFromWAD(source->WADs[w], w == 0);
            if (kind == PatchType) source->Patches.LoadFromWAD(source->WADs[w], w == 0);
            for (std::int32_t i = 0; i < list->nLumps(); ++i) {
                auto lump = list->GetLump(i);
                auto [at, added] = merged[kind].try_emplace(lump->Name(), Held{w, lump, nullptr});
                // The IWAD's own repeats are not the user's to choose between.
                if (added || w == 0) continue;
                // Equal content raises no question, though the newer entry still replaces the held
                // one below.
                if (at->second.Lump->GetHash() != lump->GetHash()) {
                    clsDuplicateQuestion& q = add(kind, lump->Name(), at->second.WAD, w);
                    q.Source1 = at->second.Lump->Source;
                    q.Lump1 = at->second.Lump->LumpIndex;
                    q.Source2 = lump->Source;
                    q.Lump2 = lump->LumpIndex;
                }
                // The newest entry is what the next WAD is compared with: if A, B and C all
                // differ, the questions are A against B and B against C, not A against C.
                at->second = Held{w, lump, nullptr};
            }
            source->Lists.push_back(std::move(list));
        }
        auto textures = std::make_unique<clsTextureList>();
        textures->LoadFromWAD(*source->WADs[w], w == 0);
        textures->RemapPatchNames();
        for (std::int32_t i = 0; i < textures->nTextures(); ++i) {
            auto texture = textures->GetTexture(i);
            auto [at, added] = merged[3].try_emplace(texture->Name(), Held{w, nullptr, texture});
            if (added || w == 0) continue;
            if (!at->second.Texture->IsEqual(*texture)) {
                clsDuplicateQuestion& q = add(clsDuplicateQuestion::TextureKind, texture->Name(), at->second.WAD, w);
                q.Texture1 = at->second.Texture;
                q.Texture2 = texture;
                q.Patches = &source->Patches;
            }
            at->second = Held{w, nullptr, texture};
        }
        source->Textures.push_back(std::move(textures));
    }
    // Copied once all WADs are loaded, so the names checked below include those of the last PWAD.
    for (std::size_t kind = 0; kind < merged.size(); ++kind)
        for (const auto& [name, held] : merged[kind]) source->Names[kind].insert(name);
    for (clsReviewItem& item : source->Review.Items) {
        // The total is known only now, so it is filled in afterwards for each question.
        item.Question.Count = number;
        // Free in the merge: no name of this kind held yet.
        const std::set<std::string>& names = source->Names[static_cast<std::size_t>(item.Question.Kind)];
        // The check refers to the set inside the source instead of copying it. It returns an empty
        // string for a free name, else the sentence to show.
        item.Question.NameProblem = [&names](const std::string& Name) {
            return names.count(Name) != 0 ? Name + " is already used by another entry of this kind." : std::string();
        };
    }
    return source;
}

}  // namespace fixture
