// clsResourceLump: one patch, flat or sprite of a resource list.
//
// It holds no data: it names a lump (Source, LumpIndex) inside an open
// clsWAD that it keeps alive, and caches the SHA-256 digest text of that
// lump's data, computed on the first GetHash and never again. ReplaceWith
// copies every field, the digest with the source it belongs to. The name is
// kept behind Name()/SetName() so the lists holding the entry keep their
// hashed look-ups exact when it is renamed.
#pragma once

#include "clsNameIndex.h"

#include <cstdint>
#include <memory>
#include <string>

class clsWAD;
class clsResourceList;

class clsResourceLump {
public:
    // The lump's name as clsWAD::LumpName gives it, or a name given by the user.
    const std::string& Name() const { return Name_.Get(); }
    void SetName(std::string NewName) { Name_.Set(std::move(NewName)); }

    std::shared_ptr<clsWAD> Source;
    std::int32_t LumpIndex = 0;
    bool IWAD = false;
    // The digest text, or empty while it has not been computed.
    std::string Hash;

    void Clear();
    void ReplaceWith(const clsResourceLump& Lump);
    // Reads the lump and digests it on the first call; later calls return the kept text.
    const std::string& GetHash();

private:
    friend class clsResourceList;
    clsIndexedName Name_;
};
