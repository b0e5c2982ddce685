/*
 * Compares the bytes of two lumps and remembers the result for large ones that view a file, so
 * that meeting the same pair again costs a lookup.
 */
#include "samedata.h"

namespace torvanel {

namespace {
// Below this, comparing again costs less than remembering.
constexpr size_t kRememberFrom = 1 << 12;
}

bool SameData::operator()(const Lump& a, const Lump& b) {
    const ByteView x = a.data();
    const ByteView y = b.data();
    if (x.size() != y.size())
        return false;
    if (x.data() == y.data() || x.empty())
        return true;
    if (x.size() < kRememberFrom || !a.viewsFile() || !b.viewsFile())
        return x == y;
    // The lower address goes first, so both orders of a pair share one entry.
    Pair key = x.data() < y.data() ? Pair{x.data(), y.data(), x.size()} : Pair{y.data(), x.data(), x.size()};
    if (const uint32_t known = known_.find(key); known != known_.none)
        return known != 0;
    bool same = x == y;
    known_.set(key, same ? 1 : 0);
    return same;
}

} // namespace torvanel
