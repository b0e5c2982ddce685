// clsTexture: one wall texture of a TEXTURE1 lump, held in memory.
//
// Name is the record's whole 8-byte name field as read (zero bytes kept, case
// as stored), or a name given later. The placements are shared by reference:
// after ReplaceWith both textures hold the same clsTexturePatch objects.
// IsEqual compares name, size, patch count and every placement (not the
// patch numbers). LoadFromFile reads one Doom-layout record (22 bytes plus 10
// per patch) at the reader's position and raises clsError when the record
// runs past the end of the lump or counts a negative number of patches;
// WriteToFile writes one. The name is behind Name()/SetName() so lists keep
// their hashed look-ups exact when a texture is renamed.
#pragma once

#include "clsNameIndex.h"
#include "clsTexturePatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class clsByteReader;
class clsByteWriter;
class clsTextureList;

class clsTexture {
public:
    const std::string& Name() const { return Name_.Get(); }
    void SetName(std::string NewName) { Name_.Set(std::move(NewName)); }

    std::int16_t Width = 0;
    std::int16_t Height = 0;
    // The path of the WAD the texture was read from.
    std::string SourceName;
    bool IWAD = false;

    std::int16_t nPatches() const { return static_cast<std::int16_t>(Placements_.size()); }

    void ReplaceWith(const clsTexture& Texture);
    // Appends a new, cleared placement and returns it.
    std::shared_ptr<clsTexturePatch> AddPatch();
    std::shared_ptr<clsTexturePatch> GetPatch(std::int32_t Index) const;
    bool IsEqual(const clsTexture& Texture) const;
    void LoadFromFile(clsByteReader& Handle);
    void WriteToFile(clsByteWriter& Handle) const;
    // Name empty, 64 by 128, no patches; SourceName and IWAD stay.
    void Clear();

private:
    friend class clsTextureList;
    clsIndexedName Name_;
    std::vector<std::shared_ptr<clsTexturePatch>> Placements_;
};
