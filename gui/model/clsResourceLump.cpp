/*
 * Points an entry at a lump in a WAD and computes its digest on demand.
 */
#include "clsResourceLump.h"

#include "clsError.h"
#include "clsWAD.h"

void clsResourceLump::Clear() {
    Name_.Set(std::string());
    Source.reset();
    LumpIndex = 0;
    IWAD = false;
    Hash.clear();
}

void clsResourceLump::ReplaceWith(const clsResourceLump& Lump) {
    if (&Lump == this) return;
    Name_.Set(Lump.Name());
    Source = Lump.Source;
    LumpIndex = Lump.LumpIndex;
    IWAD = Lump.IWAD;
    Hash = Lump.Hash;
}

const std::string& clsResourceLump::GetHash() {
    // Empty text means not computed yet. Code that assigns Source or LumpIndex directly must also
    // clear Hash, or the old lump's digest is returned.
    if (Hash.empty()) {
        if (!Source) throw clsError(-1, "clsResourceLump.GetHash", "Lump " + Name() + " has no source WAD");
        Hash = Source->LumpHash(LumpIndex);
    }
    return Hash;
}
