// MergeRecord keeps, for the merge report, what became of the input lumps that reach no
// output entry, and why: replaced by a later lump, identical to one already kept, an
// input marker that the output writes anew, a patch that no texture uses, and so on.
// The lists note each case as it happens; the lumps that do reach the output name their
// own origins (Lump::origins). A run without a report keeps no record: lists hold a
// null MergeRecord pointer and note nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reportterms.h"
#include "wad.h"

namespace torvanel {

struct Drop {
    LumpOrigin lump;
    std::string name;
    DropReason reason;
    LumpOrigin by;        // the lump that replaced it or that it is identical to
};

class MergeRecord {
public:
    // Notes an input lump that reaches no output entry. Lumps the merge made itself
    // (no source) are not noted.
    void drop(const Lump& lump, DropReason reason, const Lump* by = nullptr) {
        if (!lump.source())
            return;
        drops_.push_back(Drop{origin(lump), lump.name(), reason, by ? origin(*by) : LumpOrigin{}});
    }
    const std::vector<Drop>& drops() const { return drops_; }

private:
    static LumpOrigin origin(const Lump& lump) { return {lump.source(), lump.position()}; }
    std::vector<Drop> drops_;
};

} // namespace torvanel
