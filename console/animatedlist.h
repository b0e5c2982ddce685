// AnimatedList merges the ANIMATED and SWITCHES tables of every input and writes one
// new table of each.
//
// Both are little-endian tables of fixed-size records closed by a terminator record;
// name fields are 9 bytes, zero padded.
//   ANIMATED, 23 bytes a record: kind (u8; 255 is the terminator), endName, startName,
//   speed (u32).
//   SWITCHES, 20 bytes a record: offName, onName, episode (u16; 0 is the terminator,
//   whatever its names).
// One entry is kept per name pair (endName/startName, offName/onName; exact,
// case-sensitive): a later entry of a pair already seen replaces it in place, with a
// light red warning printed for every match, even an identical one. Kind, speed and
// episode are carried as read and never compared.
//
// A table that runs out before its terminator is a malformed lump and throws; a name
// field cut short by the end of the lump reads as far as it goes.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bytestream.h"
#include "console.h"
#include "wad.h"

namespace torvanel {

struct AnimateDef {
    uint8_t kind = 0; // 0 a flat, 1 a texture in the published layout
    std::string endName;
    std::string startName;
    uint32_t speed = 0; // tics a frame
    bool operator==(const AnimateDef&) const = default;
};

struct SwitchesDef {
    std::string offName;
    std::string onName;
    uint16_t episode = 0; // which game versions have the switch
    bool operator==(const SwitchesDef&) const = default;
};

// A malformed ANIMATED or SWITCHES lump of an input; it ends the merge run.
struct AnimatedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class AnimatedList {
public:
    explicit AnimatedList(Console& console) : console_(console) {}

    // Takes the input's last lump named ANIMATED and the last named SWITCHES, merges
    // their tables and marks them used. `source` names the input in the AnimatedError
    // thrown for a malformed table.
    void addWad(WAD& wad, const std::string& source);

    // Parse one table from the start of the stream and merge its entries. Throw
    // StreamError ("not enough data in stream") when the data end before the terminator.
    void readAnimated(ReadStream& stream);
    void readSwitches(ReadStream& stream);

    // Add a new ANIMATED (23 bytes per entry and terminator) or SWITCHES (20 bytes per
    // entry and terminator) lump to the output.
    void writeAnimated(WAD& output) const;
    void writeSwitches(WAD& output) const;

    // Position of the entry with the same name pair, or -1.
    int findAnimated(const AnimateDef& a) const;
    int findSwitch(const SwitchesDef& s) const;

    // Merged entries in order of first appearance.
    const std::vector<AnimateDef>& animated() const { return animated_; }
    const std::vector<SwitchesDef>& switches() const { return switches_; }
    // The input lumps each table was read from.
    const std::vector<LumpRef>& animatedSources() const { return animatedSources_; }
    const std::vector<LumpRef>& switchesSources() const { return switchesSources_; }

private:
    using NamePair = std::pair<std::string, std::string>;

    Console& console_;
    std::vector<AnimateDef> animated_;
    std::vector<SwitchesDef> switches_;
    std::vector<LumpRef> animatedSources_;
    std::vector<LumpRef> switchesSources_;
    // Name pair to position, so that merging many or long tables never rescans the
    // entries merged so far.
    std::map<NamePair, int> animatedIndex_;
    std::map<NamePair, int> switchIndex_;
};

} // namespace torvanel
