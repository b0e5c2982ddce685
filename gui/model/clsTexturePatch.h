// clsTexturePatch: one patch placed in a wall texture.
//
// PatchIndex is a patch number: as read, into the PNAMES of the texture's own
// file; after clsTextureList::RemapPatchIndices, into the merged patch list.
// PatchName is filled by clsTextureList::RemapPatchNames. Two placements are
// equal when name and offsets are; the number is not compared, since equal
// textures of two files number their patches against different tables.
// LoadFromFile and WriteToFile read and write the 10-byte patch entry of a
// TEXTURE1 record at the current position of a lump's reader or writer.
#pragma once

#include <cstdint>
#include <string>

class clsByteReader;
class clsByteWriter;

class clsTexturePatch {
public:
    std::int16_t XOffset = 0;
    std::int16_t YOffset = 0;
    std::int16_t PatchIndex = 0;
    std::string PatchName;

    bool IsEqual(const clsTexturePatch& Patch) const;
    void LoadFromFile(clsByteReader& Handle);
    void WriteToFile(clsByteWriter& Handle) const;
    void Clear();
};
