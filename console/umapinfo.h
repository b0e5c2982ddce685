// UmapinfoList merges the UMAPINFO lumps of every input map by map: each entry
// ("MAP MAP01 { ... }") is kept as its input wrote it, keys the merge does not know and
// the "clear" keyword included, and a later input's entry for a map replaces the earlier
// one in its place, with "Overwriting UMAPINFO entry %s" when the two differ (comments
// aside). Map names are compared without regard to case, as ports read them. An entry
// takes the comments before it along, and the last one those after it. A UMAPINFO whose entries cannot be told apart
// (an unclosed brace, comment or string, text outside an entry) throws UmapinfoError
// naming the input and the line. The lumps taken are marked used.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "console.h"
#include "orderedaa.h"
#include "wad.h"

namespace torvanel {

struct UmapinfoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct UmapinfoEntry {
    std::string map;  // as written
    std::string body; // from "MAP" to the closing brace: what two entries are compared by
    std::string text; // the whole entry, its leading comments included
};

// The entries of one UMAPINFO's text, in order; `source` names the input in errors.
std::vector<UmapinfoEntry> readUmapinfo(const std::string& text, const std::string& source);

class UmapinfoList {
public:
    explicit UmapinfoList(Console& console) : console_(console) {}

    // Directory entries may all point at the same bytes, so the lumps read may hold
    // together at most joinLimit(inputBytes) (textlist.h); more throws UmapinfoError.
    void limitBytes(uint64_t inputBytes);

    // Takes every UMAPINFO lump of the input that no earlier list took.
    void addWad(WAD& wad);
    // Adds one UMAPINFO to the output: the one input lump as it stands when there was
    // one, else the merged entries. Nothing when no input had one.
    void writeUmapinfo(WAD& output) const;

    // The maps that have an entry, upper-cased, in order.
    std::vector<std::string> maps() const;

private:
    Console& console_;
    OrderedAA<std::string, UmapinfoEntry> entries_; // by upper-cased map name
    std::vector<LumpRef> sources_;
    uint64_t limit_ = UINT64_MAX;
    uint64_t read_ = 0;
};

} // namespace torvanel
