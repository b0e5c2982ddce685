// TextList joins the text definition lumps of every input (the names of
// `textLumpNames`): all occurrences of one name become one lump holding their contents
// in input order, and within an input in directory order, separated by a single
// newline byte. Nothing is added before the first occurrence or after the last, and
// equal contents are joined again. The data are bytes; no character set is assumed.
// Lumps that an earlier list claimed (marked used) are left alone; the lumps taken
// here are marked used so that they do not also become loose lumps.
//
// Joining copies the data, and directory entries may all point at the same bytes, so a
// small file could ask for any amount of text. Two limits hold, each a TextError that
// ends the run: the joined lumps together hold at most what a WAD can (2 GiB, its
// offsets being signed 32-bit), and, once `limitJoins` has been told the inputs' total
// size, the joined text of one name holds at most 64 times that total plus 64 MiB. What
// one input would add is counted before any of it is copied, so a refused input costs
// no memory.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "bytestream.h"
#include "console.h"
#include "orderedaa.h"
#include "wad.h"

namespace torvanel {

struct TextLump {
    std::string name;
    Bytes data; // a private copy: joining never changes an input lump
    std::vector<LumpRef> sources; // the input lumps joined into it, in order
    bool operator==(const TextLump&) const = default;
};

using TextLumpRef = std::shared_ptr<TextLump>;

struct TextError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most bytes a WAD can hold.
constexpr uint64_t maxTextBytes = INT32_MAX;

// The most bytes the joined text of one name may hold, for inputs of `inputBytes` in all:
// 64 times that, plus 64 MiB.
uint64_t joinLimit(uint64_t inputBytes);

class TextList {
public:
    // `limit`: the most bytes the joined lumps may hold together.
    explicit TextList(Console& console, uint64_t limit = maxTextBytes) : console_(console), limit_(limit) {}

    // Bounds the joined text of each name by joinLimit(inputBytes); `inputBytes` is the
    // total size of the run's input files.
    void limitJoins(uint64_t inputBytes);

    // Joins the text lumps of one input, printing "Merging text lump %s" for every
    // occurrence after the first of a name. Throws TextError, with nothing of this input
    // joined, when that would pass a limit.
    void addWad(WAD& wad);
    // Adds one new lump per joined name to the output, in the order of `lumps`.
    void writeTextLumps(WAD& output) const;

    // Joined lumps by name, in order of first appearance unless sorted.
    OrderedAA<LumpName, TextLumpRef>& lumps() { return lumps_; }
    const OrderedAA<LumpName, TextLumpRef>& lumps() const { return lumps_; }

private:
    // The joined size of every name of `taken` once they are all joined; throws
    // TextError when that passes a limit.
    std::unordered_map<std::string, uint64_t> sizesAfter(const std::vector<LumpRef>& taken) const;

    Console& console_;
    uint64_t limit_;
    uint64_t inputBytes_ = 0;
    uint64_t eachLimit_ = UINT64_MAX;
    uint64_t joinedBytes_ = 0;
    OrderedAA<LumpName, TextLumpRef> lumps_;
};

} // namespace torvanel
