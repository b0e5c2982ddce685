// TextureList holds wall texture definitions: the textures of TEXTURE1/TEXTURE2 as
// TextureDef records and the patch name table of PNAMES. One list is read from each
// input (`readWad`), merged texture by texture into the run's list (`merge`, a later
// different definition replacing an earlier one in place), renumbered against a patch
// table rebuilt from the patches in use (`rebuildPatchNames`), optionally sorted with
// the null texture first (`sortByName`), and written as one TEXTURE1 and one PNAMES
// (`writeTextures`).
//
// Without an IWAD to merge over, the rebuilt PNAMES keeps the names of the longest input
// PNAMES whose textures came without a TEXTURE2 at their positions (the last of equal
// length), and appends the other names in use: such an input relies on an IWAD's own
// TEXTURE2, whose patch numbers are read through its PNAMES, so they must keep meaning
// the same patches. Over an IWAD (`mergeBase`), its TEXTURE2 textures are written again as the
// output's TEXTURE2, renumbered against the new PNAMES.
//
// Two record layouts exist: the Doom layout (with a column directory and 10-byte patch
// entries) and the shorter Strife layout (6-byte patch entries). The layout is detected
// per record; once a record of an input is in the Strife layout, `strife` is set and
// stays set. The merged list writes every texture in the Strife layout when its
// `strife` is set.
//
// Every offset of a texture lump stands for one texture, in offset order. Several
// offsets may point at one record: it is read once, and an offset that comes back to it
// adds nothing to the list unless another definition of that name came in between (the
// list then holds a copy, so the later definition still wins when merged). What the
// merge makes of a lump is thus the same as if every offset had a record of its own.
//
// A malformed lump (cut short, a count its bytes cannot hold, a record offset outside
// the lump, a patch number outside PNAMES, records that overlap so that they need more
// bytes than the lump has) throws TextureError naming the input file and the lump;
// nothing is half-read into a list that the run goes on to use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "console.h"
#include "orderedaa.h"
#include "wad.h"

namespace torvanel {

struct TextureError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Names are held as the 8-byte keys they are in the lumps: a list of tens of thousands
// of textures reads, compares and writes them without a string in between.
struct PatchDef {
    LumpName name;           // resolved from the patch number when read
    int16_t patchIndex = 0;  // into the list's own patch table
    int16_t originX = 0;
    int16_t originY = 0;
    bool operator==(const PatchDef&) const = default;
};

// Where a definition came from: entry `entry` of lump `lump` of the input `source`
// names, put into words only when a message asks for it.
struct TextureOrigin {
    const std::string* source = nullptr;
    LumpName lump;
    uint32_t entry = 0;
};

// A texture's patches are not held in the definition itself: they lie in one run of a
// pool of the list that holds it (TextureList::patches), `patchCount` placements from
// `firstPatch` of pool `pool`. Tens of thousands of textures thus make no allocation
// each, and merging moves no placement.
struct TextureDef {
    LumpName name;
    int16_t width = 0;
    int16_t height = 0;
    uint16_t patchCount = 0;
    uint32_t pool = 0;
    uint32_t firstPatch = 0;
    TextureOrigin origin; // for messages; not part of what the definition is
};

// Patch numbers are signed 16-bit, so a table can hold at most this many names.
constexpr size_t maxPatchNames = 32768;

// Equal names, sizes and patches (positions and names); patch numbers are not compared,
// as they refer to each input's own PNAMES.
bool sameTexture(const TextureDef& a, std::span<const PatchDef> aPatches, const TextureDef& b,
                 std::span<const PatchDef> bPatches);

class TextureList {
public:
    using Textures = OrderedAA<LumpName, TextureDef>;

    // Where the records of TEXTURE2 go: after TEXTURE1's in `textures` (an input's), or
    // into `texture2` of their own (an IWAD's, written again as the output's TEXTURE2).
    enum class Texture2 { joined, apart };

    // Reads PNAMES, TEXTURE1 and then TEXTURE2 (the last lump of each name) into this
    // fresh list and marks them used. A WAD without PNAMES or without TEXTURE1 is left
    // alone. `source` names the input in error messages.
    void readWad(WAD& wad, const std::string& source, Texture2 texture2 = Texture2::joined);

    // Merges every texture of `other`, in its order; prints "Overwriting texture %s"
    // for each one that replaces a different definition.
    void merge(const TextureList& other, Console& console);
    // The same, taking the textures out of `other` instead of copying them.
    void merge(TextureList&& other, Console& console);
    // Takes the textures of an IWAD, read with Texture2::apart, as the base the inputs
    // merge over: the first definition of each name of its TEXTURE1, in that order, and
    // its TEXTURE2 as it stands, to be written again. The IWAD's lumps are not sources
    // of the output.
    void mergeBase(const TextureList& iwad);

    // Makes patchNames the patch names in use, in order of first use (TEXTURE1's
    // textures, then TEXTURE2's), and renumbers every patch into it. Without an IWAD
    // base, the kept input PNAMES comes first, each name at its position. Throws
    // TextureError when 16-bit patch numbers cannot reach them all.
    void rebuildPatchNames();

    // Orders the textures by name, a null texture first; warns when it meets two.
    void sortByName(Console& console);

    // Adds TEXTURE1, PNAMES and, when there is one, TEXTURE2 to `output`; nothing when
    // there are no textures.
    void writeTextures(WAD& output) const;

    // Appends a texture with these patches to TEXTURE1's textures, as the last of its
    // name.
    Textures::Position append(TextureDef texture, std::span<const PatchDef> patches);
    // The patches of a texture that this list holds.
    std::span<const PatchDef> patches(const TextureDef& texture) const {
        return {pools_[texture.pool].data() + texture.firstPatch, texture.patchCount};
    }

    const Textures& textures() const { return textures_; }
    // The IWAD's TEXTURE2 textures, written as the output's TEXTURE2; empty without one.
    const Textures& texture2() const { return texture2_; }
    const std::vector<LumpName>& patchNames() const { return patchNames_; }
    // The input lumps read into this list (PNAMES, TEXTURE1, TEXTURE2), merged ones
    // included: the output's TEXTURE1 and PNAMES are made of them.
    const std::vector<LumpRef>& sources() const { return sources_; }
    // Where the texture of that name came from, for messages: "b.wad, TEXTURE1 entry 3".
    std::string originOf(LumpName name) const;
    bool strife() const { return strife_; }
    void setStrife(bool strife) { strife_ = strife; }

private:

    void readPatchNames(const Lump& lump, const std::string& source);
    void readTextureLump(const Lump& lump, const std::string& source, Textures& into);
    Bytes textureLumpData(const Textures& textures) const;
    // The pool that reading fills: the first.
    std::vector<PatchDef>& ownPool();
    // Takes the pools of a list merged into this one after its own, and returns the
    // number of the first: a definition of that list refers to this list's pool
    // `pool + that number`.
    template <typename Other>
    uint32_t adoptPools(Other&& other);
    template <typename Other>
    void mergeFrom(Other&& other, Console& console);

    Textures textures_;
    Textures texture2_;
    // The patches of both lists' textures: the list's own pool, which its reading fills,
    // then those of every list merged into it, taken whole. A definition replaced in
    // place leaves its patches unused: the pools never hold more than the inputs brought.
    std::vector<std::vector<PatchDef>> pools_;
    std::vector<LumpName> patchNames_;
    // The input PNAMES whose positions the rebuilt one keeps, and whether an IWAD base
    // makes that needless.
    std::vector<LumpName> keptPatchNames_;
    bool hasBase_ = false;
    bool readTexture2_ = false;
    std::vector<LumpRef> sources_;
    // The input names that the definitions' origins point to, shared by every list that
    // holds one of them.
    std::vector<std::shared_ptr<const std::string>> sourceNames_;
    bool strife_ = false;
};

} // namespace torvanel
