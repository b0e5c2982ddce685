// DehackedList gathers the DEHACKED lumps of every input (BEX extensions included). When
// they are merged (--merge-dehacked), every input's patch reaches the output in input
// order, as one DEHACKED lump that holds them one after another, each ended by a newline
// and a blank line: the ports that read every file's DEHACKED (chocolate-doom with
// -dehlump, crispy-doom, woof, dsda-doom) apply such a lump in full, patch after patch,
// as they apply the inputs' lumps side by side, and a port that reads only one DEHACKED
// still gets all of them. When they are not merged, the lumps are only noted: they stay
// loose lumps, the last one winning, and the checks say which inputs' patches that drops.
//
// A small reader of the patch format finds the fields each patch sets, so that the
// checks can name every field two inputs set differently. It reads the numbered sections
// (Thing, Frame, Pointer, Sound, Ammo, Weapon, Sprite, Cheat, Misc), Text replacements
// and the BEX sections ([CODEPTR], [STRINGS], [PARS], [SOUNDS], [SPRITES], [MUSIC],
// [HELPER]); what it does not understand it passes over, and it refuses nothing.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "console.h"
#include "wad.h"

namespace torvanel {

// One field a patch sets: "Thing 11" and "Hit points", "[STRINGS]" and "GOTARMOR",
// "Text" and the text replaced.
struct DehackedField {
    std::string section; // as the patch names it, comments left out
    std::string field;
    std::string value;
    bool operator==(const DehackedField&) const = default;
};

// The fields a patch sets, in order (a field set twice is there twice).
std::vector<DehackedField> readDehacked(const std::string& text);

struct DehackedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A field that more than one input sets, to different values: each input's last value,
// in input order; the last is the one the port keeps.
struct DehackedConflict {
    std::string section;
    std::string field;
    std::vector<std::pair<LumpRef, std::string>> values;
};

class DehackedList {
public:
    explicit DehackedList(Console& console) : console_(console) {}

    // Directory entries may all point at the same bytes, so the lumps taken for merging
    // may hold together at most joinLimit(inputBytes) (textlist.h); more throws
    // DehackedError.
    void limitBytes(uint64_t inputBytes);

    // Notes the input's DEHACKED lumps that no earlier list took; with `merge`, takes
    // them (marks them used) for the merged lump, with "Merging DEHACKED of %s".
    void addWad(WAD& wad, bool merge);
    // Adds the merged DEHACKED to the output: the one input lump as it stands when there
    // was one, else the patches one after another. Nothing when nothing was taken.
    void writeDehacked(WAD& output) const;

    // Every DEHACKED lump noted, in input order.
    const std::vector<LumpRef>& lumps() const { return lumps_; }
    // The fields that inputs set differently, in the order of their first setting.
    std::vector<DehackedConflict> conflicts() const;

private:
    Console& console_;
    std::vector<LumpRef> lumps_;
    bool merged_ = false;
    uint64_t limit_ = UINT64_MAX;
    uint64_t taken_ = 0;
};

} // namespace torvanel
