// TextureList holds wall texture definitions: the textures of TEXTURE1/TEXTURE2 as
// TextureDef records and the patch name table of PNAMES. One list is read from each
// input (`readWad`), merged texture by texture into the run's list (`merge`, a later
// different definition replacing an earlier one in place), renumbered against a patch
// table rebuilt from the patches in use (`rebuildPatchNames`), optionally sorted with
// the null texture first (`sortByName`), and written as one TEXTURE1 and one PNAMES
// (`writeTextures`).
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

struct PatchDef {
    std::string name;        // resolved from the patch number when read
    int16_t patchIndex = 0;  // into the list's own patch table
    int16_t originX = 0;
    int16_t originY = 0;
    bool operator==(const PatchDef&) const = default;
};

struct TextureDef {
    std::string name;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<PatchDef> patches;
    bool operator==(const TextureDef&) const = default;
};

// Patch numbers are signed 16-bit, so a table can hold at most this many names.
constexpr size_t maxPatchNames = 32768;

// Equal names, sizes and patches (positions and names); patch numbers are not compared,
// as they refer to each input's own PNAMES.
bool sameTexture(const TextureDef& a, const TextureDef& b);

class TextureList {
public:
    using Textures = OrderedAA<LumpName, TextureDef>;

    // Reads PNAMES, TEXTURE1 and then TEXTURE2 (the last lump of each name) into this
    // fresh list and marks them used. A WAD without PNAMES or without TEXTURE1 is left
    // alone. `source` names the input in error messages.
    void readWad(WAD& wad, const std::string& source);

    // Merges every texture of `other`, in its order; prints "Overwriting texture %s"
    // for each one that replaces a different definition.
    void merge(const TextureList& other, Console& console);
    // The same, taking the textures out of `other` instead of copying them.
    void merge(TextureList&& other, Console& console);
    // Takes the textures of an IWAD as the base the inputs merge over: each name as a
    // port resolves it, its first definition (TEXTURE1 before TEXTURE2), in that order.
    // The IWAD's lumps are not sources of the output.
    void mergeBase(const TextureList& iwad);

    // Makes patchNames exactly the patch names in use, in order of first use, and
    // renumbers every patch into it. Throws TextureError when 16-bit patch numbers
    // cannot reach them all.
    void rebuildPatchNames();

    // Orders the textures by name, a null texture first; warns when it meets two.
    void sortByName(Console& console);

    // Adds TEXTURE1 and then PNAMES to `output`; nothing when there are no textures.
    void writeTextures(WAD& output) const;

    Textures& textures() { return textures_; }
    const Textures& textures() const { return textures_; }
    const std::vector<std::string>& patchNames() const { return patchNames_; }
    // The input lumps read into this list (PNAMES, TEXTURE1, TEXTURE2), merged ones
    // included: the output's TEXTURE1 and PNAMES are made of them.
    const std::vector<LumpRef>& sources() const { return sources_; }
    // Where the texture of that name came from, for messages: "b.wad, TEXTURE1 entry 3".
    std::string originOf(const std::string& name) const;
    bool strife() const { return strife_; }
    void setStrife(bool strife) { strife_ = strife; }

private:
    // Where a definition came from: entry `entry` of lump `lump` of the input `source`
    // names, put into words only when a message asks for it.
    struct Origin {
        const std::string* source = nullptr;
        LumpName lump;
        uint32_t entry = 0;
    };

    void readPatchNames(const Lump& lump, const std::string& source);
    void readTextureLump(const Lump& lump, const std::string& source);
    template <typename Other>
    void mergeFrom(Other&& other, Console& console);
    void setOrigin(LumpName name, const Origin& origin);
    const Origin* findOrigin(LumpName name) const;

    Textures textures_;
    std::vector<std::string> patchNames_;
    std::vector<LumpRef> sources_;
    // By name, of the definition kept; the input names the origins point to are shared
    // by every list that holds one of them.
    NameIndex<LumpName> originIndex_;
    std::vector<Origin> origins_;
    std::vector<std::shared_ptr<const std::string>> sourceNames_;
    bool strife_ = false;
};

} // namespace torvanel
