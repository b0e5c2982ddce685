// The windowed merger's WAD model on an arbitrary file: clsWAD::WadOpen, then
// LoadFromWAD of every resource kind (with the digest of every entry), the texture list
// and the map list with its MAPINFO, and everything they write into a new destination.
//
// What must hold: the only failure is a clsError with a description; the input file
// is never changed; a destination that was written reopens as a WAD holding the lumps
// that were added, and its textures and maps read back as they were saved.
#include <memory>
#include <string>

#include "clsError.h"
#include "clsMapList.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "fuzzsupport.h"

using fuzzsupport::check;

namespace {

// Every resource entry is read once for its digest and once more to be copied, and
// directory entries may all name the same large lump: a small file can ask for a
// great deal of reading and writing. Files whose directory adds up to more than this
// are loaded and digested only as far as the limit, and not written out.
constexpr std::int64_t kCopyLimit = 16 << 20;

void run(const std::string& path, const std::string& destination) {
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(path);
    check(wad->ID() == "IWAD" || wad->ID() == "PWAD", "an opened file has a known identification");
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < wad->NumLumps(); ++i) {
        check(wad->LumpSize(i) >= 0, "an opened file has no negative lump size");
        total += wad->LumpSize(i);
        const std::int32_t found = wad->NumForName(wad->LumpName(i));
        check(found >= -1 && found < wad->NumLumps(), "NumForName answers a position or -1");
    }
    const bool write = total <= kCopyLimit;
    if (write)
        for (std::int32_t i = 0; i < wad->NumLumps(); ++i)
            check(static_cast<std::int64_t>(wad->LumpGet(i).size()) == wad->LumpSize(i),
                  "a lump reads as many bytes as its size");

    clsResourceList lists[3];
    std::int64_t hashed = 0;
    for (ResourceType type : {PatchType, FlatType, SpriteType}) {
        clsResourceList& list = lists[type];
        list.SetResourceType(type);
        list.LoadFromWAD(wad, false);
        for (std::int32_t i = 0; i < list.nLumps(); ++i) {
            const auto lump = list.GetLump(i);
            check(lump->Source == wad && lump->LumpIndex > 0 && lump->LumpIndex < wad->NumLumps(),
                  "an entry names a lump of its file");
            check(list.NumForName(lump->Name()) >= 0 && list.NumForName(lump->Name()) <= i,
                  "an entry's name finds its first entry");
            hashed += wad->LumpSize(lump->LumpIndex);
            if (hashed <= kCopyLimit)
                check(lump->GetHash().size() == 64, "a digest is 64 hexadecimal digits");
        }
    }

    clsTextureList textures;
    textures.LoadFromWAD(*wad, false);
    textures.RemapPatchNames();
    textures.RemapPatchIndices(lists[PatchType]);

    clsMapList maps;
    maps.LoadFromWAD(wad);
    for (std::int32_t i = 0; i + 1 < maps.nMaps(); ++i)
        check(maps.GetMap(i)->MarkerName() <= maps.GetMap(i + 1)->MarkerName(), "maps are sorted by name");

    if (!write)
        return;
    std::int32_t added = 0;
    {
        clsWAD out;
        out.WadNew(destination);
        for (clsResourceList& list : lists) {
            if (!list.PWADLumps())
                continue;
            list.CompileToWAD(out);
            added += list.nLumps() + 2;
        }
        lists[PatchType].CompilePNAMESToWAD(out);
        textures.SaveToWAD(out);
        added += 2;
        maps.SaveToWAD(out);
        for (std::int32_t i = 0; i < maps.nMaps(); ++i)
            added += maps.GetMap(i)->HexenFormat ? 12 : 11;
        check(out.NumLumps() >= added, "the destination holds every lump added");
        out.Update();
    }

    auto back = std::make_shared<clsWAD>();
    back->WadOpen(destination);
    check(back->NumLumps() >= added, "the destination reopens with every lump");
    clsTextureList reread;
    reread.LoadFromWAD(*back, false);
    check(reread.nTextures() == textures.nTextures(), "every texture reads back");
    for (std::int32_t i = 0; i < textures.nTextures(); ++i) {
        const auto& want = *textures.GetTexture(i);
        const auto& got = *reread.GetTexture(i);
        check(got.Width == want.Width && got.Height == want.Height && got.nPatches() == want.nPatches(),
              "a texture reads back with its size and placements");
    }
    clsMapList mapsBack;
    mapsBack.LoadFromWAD(back);
    check(mapsBack.nMaps() >= maps.nMaps(), "every map reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::Scratch scratch;
    scratch.clear();
    const auto input = scratch / "input.wad";
    fuzzsupport::writeFile(input, {data, size});
    try {
        run(input.string(), (scratch / "destination.wad").string());
    } catch (const clsError& error) {
        check(!error.Description.empty() && !error.Source.empty(), "a model error has a source and a description");
    }
    // Any other exception leaves this function and is reported by libFuzzer.
    check(fuzzsupport::readFile(input) == fuzzsupport::Bytes(data, data + size), "the input file is never changed");
    return 0;
}
