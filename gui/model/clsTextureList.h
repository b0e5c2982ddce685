// clsTextureList: the wall textures of a WAD file, or of a merge.
//
// LoadFromWAD reads the last PNAMES and TEXTURE1 of an open clsWAD (or, when
// asked, TEXTURE2 instead of TEXTURE1; Doom-layout records only) and replaces
// the list's textures and patch names with them. A file without PNAMES contributes nothing, even
// with a TEXTURE1. Patch names are held trimmed and upper-cased; texture
// names as stored. RemapPatchNames turns each placement's number into its
// name through the file's PNAMES (a number outside it gives an empty name);
// RemapPatchIndices numbers placements against the merged patch list (a name
// not in it gives -1). RemapPatchIndices(PatchTable) numbers them against a
// table of patch names instead, appending every name the table lacks in
// order of first use, so no number is -1 and the table is the PNAMES to
// write with this TEXTURE1 (SavePNAMESToWAD). SaveToWAD builds one TEXTURE1
// (or TEXTURE2) lump in memory from every texture, IWAD ones included, and
// adds it to the destination.
//
// Bad input: a PNAMES or TEXTURE1 count that is negative or more than the
// lump can hold raises clsError naming the lump, the file and the numbers
// ("PNAMES of b.wad counts 100 names, but its 28 bytes hold only 3"); a lump
// too short for its count loads nothing. Either error leaves the list as it
// was. An offset that repeats an
// earlier one adds no texture (its record is read once, and its texture is
// already in the list). A texture record that lies outside the lump, runs past
// its end or overlaps another record raises clsError naming the lump, the file
// and the texture's number, and leaves the list as it was. NumForName finds
// the first texture of a name exactly, zero bytes included, in constant time.
// Lists are shared by reference and are neither copied nor moved.
#pragma once

#include "clsNameIndex.h"
#include "clsTexture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class clsWAD;
class clsResourceList;

class clsTextureList {
public:
    clsTextureList() = default;
    ~clsTextureList();
    clsTextureList(const clsTextureList&) = delete;
    clsTextureList& operator=(const clsTextureList&) = delete;

    std::int32_t nTextures() const { return static_cast<std::int32_t>(Textures_.size()); }
    std::int32_t nPatchNames() const { return static_cast<std::int32_t>(PatchNames_.size()); }
    const std::string& GetPatchName(std::int32_t Index) const;

    // Appends a new, empty texture and returns it for the caller to fill.
    std::shared_ptr<clsTexture> AddTexture();
    std::shared_ptr<clsTexture> GetTexture(std::int32_t Index) const;
    // The first position whose texture's name equals Name exactly, or -1.
    std::int32_t NumForName(const std::string& Name);
    // True when some texture did not come from the IWAD.
    bool PWADTextures() const;
    // One lump of every texture, named LumpName, added to WAD.
    void SaveToWAD(clsWAD& WAD, std::string_view LumpName = "TEXTURE1") const;
    // The last PNAMES and the last lump named LumpName of WAD.
    void LoadFromWAD(clsWAD& WAD, bool IWAD, std::string_view LumpName = "TEXTURE1");
    void RemapPatchNames();
    void RemapPatchIndices(clsResourceList& Patches);
    // Numbers every placement by the first entry of its name in PatchTable;
    // a name the table lacks is appended first. Raises clsError when a number
    // would not fit the record's 16 bits.
    void RemapPatchIndices(std::vector<std::string>& PatchTable);
    // Empty when numbering against PatchTable (as RemapPatchIndices numbers)
    // fits every placement's 16 bits; else a message naming the first patch
    // that would not fit and how many names PNAMES would hold. Changes nothing.
    std::string PatchTableOverflow(const std::vector<std::string>& PatchTable) const;
    // A PNAMES lump naming the table's entries in order, added to WAD.
    static void SavePNAMESToWAD(clsWAD& WAD, const std::vector<std::string>& PatchTable);

    // A new list of the last PNAMES and LumpName of WAD, its placements named
    // through that PNAMES (LoadFromWAD, then RemapPatchNames).
    static std::unique_ptr<clsTextureList> Named(clsWAD& WAD, bool IWAD, std::string_view LumpName);
    // True when every placement of Texture (named through its own file's
    // PNAMES) names the same patch in Table, compared trimmed and in upper
    // case as a port looks patches up; a number outside both names nothing
    // either way.
    static bool Resolves(const clsTexture& Texture, const std::vector<std::string>& Table);
    bool AllResolve(const std::vector<std::string>& Table) const;

    // A port reads the IWAD's TEXTURE1 and TEXTURE2 against the last PNAMES
    // it finds, which is the destination's Table: an IWAD texture that the
    // destination's TEXTURE1 (Texture1, or null when the destination writes
    // none) does not define again must still find its own patches there.
    // Where one would not, the IWAD's lump is to be written again, numbered
    // against Table (which may grow at its end; earlier numbers stay); its
    // TEXTURE2 then without the textures Texture1 defines. Null where the
    // IWAD's own lump serves.
    struct IWADCarry {
        std::unique_ptr<clsTextureList> Texture1, Texture2;
    };
    static IWADCarry CarryIWADTextures(clsWAD& IWAD, std::vector<std::string>& Table, const clsTextureList* Texture1);
    void Clear();

private:
    void Append(std::shared_ptr<clsTexture> Texture);
    void DetachAll();

    std::vector<std::shared_ptr<clsTexture>> Textures_;
    std::vector<std::string> PatchNames_;
    clsNameIndex Index_;
};
