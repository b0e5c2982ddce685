/*
 * Moves a patch placement between its lump record and memory, where reading leaves PatchName as it
 * was.
 */
#include "clsTexturePatch.h"

#include "modBytes.h"

bool clsTexturePatch::IsEqual(const clsTexturePatch& Patch) const {
    return PatchName == Patch.PatchName && XOffset == Patch.XOffset && YOffset == Patch.YOffset;
}

void clsTexturePatch::LoadFromFile(clsByteReader& Handle) {
    XOffset = Handle.ReadS16();
    YOffset = Handle.ReadS16();
    PatchIndex = Handle.ReadS16();
    // Step direction and colour map: never used by the engine's textures.
    Handle.Skip(4);
}

// The name is not written, so PatchIndex must already be numbered against the destination's
// PNAMES.
void clsTexturePatch::WriteToFile(clsByteWriter& Handle) const {
    Handle.WriteS16(XOffset);
    Handle.WriteS16(YOffset);
    Handle.WriteS16(PatchIndex);
    Handle.WriteZeros(4);
}

void clsTexturePatch::Clear() {
    XOffset = 0;
    YOffset = 0;
    // Zero is also the first patch's number, not a mark for none.
    PatchIndex = 0;
    PatchName.clear();
}
