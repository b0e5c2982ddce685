/*
 * Merges the animation and switch tables of successive inputs into two lists and serialises each
 * list as one new lump. addWad finds an input's tables and hands each to its reader, which looks
 * every record up by name pair in an index, then appends it or overwrites the earlier one. The
 * lists and their indexes must change together, since an index holds positions in its list. The
 * write methods run once all inputs are added and leave the lists untouched.
 */
#include "animatedlist.h"

#include <memory>

#include "format.h"
#include "util.h"

namespace torvanel {

namespace {

constexpr size_t kNameWidth = 9;
constexpr uint8_t kAnimatedTerminator = 255;

// Reads the last lump of the name, if any, and returns it.
template <typename Read>
LumpRef readTableLump(WAD& wad, const std::string& lumpName, const std::string& source, Read read) {
    LumpRef lump = wad.lumps().get(lumpName, nullptr); // with several of that name, the last
    if (!lump)
        return nullptr;
    ReadStream stream(lump->data());
    try {
        read(stream);
    } catch (const StreamError& e) {
        // Adds the lump and input names that the stream's own error lacks. Records merged before
        // the throw stay in the list, as nothing is rolled back.
        throw AnimatedError(
            format("%s of %s ends before its terminator record: %s", {lumpName, source, e.what()}));
    }
    // Reached only after the terminator was found, so a truncated lump is never marked.
    lump->setUsed(true);
    return lump;
}

} // namespace

void AnimatedList::addWad(WAD& wad, const std::string& source) {
    if (LumpRef lump = readTableLump(wad, "ANIMATED", source, [&](ReadStream& s) { readAnimated(s); }))
        animatedSources_.push_back(lump);
    if (LumpRef lump = readTableLump(wad, "SWITCHES", source, [&](ReadStream& s) { readSwitches(s); }))
        switchesSources_.push_back(lump);
}

void AnimatedList::readAnimated(ReadStream& stream) {
    for (;;) {
        AnimateDef def;
        def.kind = stream.readU8();
        // The kind is tested before the names are read, so a single byte of 255 is enough to close
        // a table.
        if (def.kind == kAnimatedTerminator)
            return; // whatever follows the terminator byte is not part of the table
        def.endName = readName(stream, kNameWidth);
        def.startName = readName(stream, kNameWidth);
        def.speed = stream.readU32();
        int at = findAnimated(def);
        if (at < 0) {
            // The index entry is made first, while def still holds its names and the list's size
            // is still the position def will take: with two entries stored, the new one gets 2.
            animatedIndex_.emplace(NamePair{def.endName, def.startName}, static_cast<int>(animated_.size()));
            animated_.push_back(std::move(def));
        } else {
            console_.warn("Overwriting animated texture %s - %s", {def.endName, def.startName});
            // The pair is the same, so the index stays valid; the warning has to come before the
            // move, which may empty def's names.
            animated_[static_cast<size_t>(at)] = std::move(def);
        }
    }
}

void AnimatedList::readSwitches(ReadStream& stream) {
    for (;;) {
        SwitchesDef def;
        def.offName = readName(stream, kNameWidth);
        def.onName = readName(stream, kNameWidth);
        def.episode = stream.readU16();
        // The episode is the last field, so unlike in ANIMATED the terminator has to be a complete
        // record.
        if (def.episode == 0)
            return; // the terminator, whatever its names say
        int at = findSwitch(def);
        if (at < 0) {
            switchIndex_.emplace(NamePair{def.offName, def.onName}, static_cast<int>(switches_.size()));
            switches_.push_back(std::move(def));
        } else {
            console_.warn("Overwriting switch textures %s - %s", {def.offName, def.onName});
            switches_[static_cast<size_t>(at)] = std::move(def);
        }
    }
}

int AnimatedList::findAnimated(const AnimateDef& a) const {
    auto it = animatedIndex_.find(NamePair{a.endName, a.startName});
    return it == animatedIndex_.end() ? -1 : it->second;
}

int AnimatedList::findSwitch(const SwitchesDef& s) const {
    auto it = switchIndex_.find(NamePair{s.offName, s.onName});
    return it == switchIndex_.end() ? -1 : it->second;
}

void AnimatedList::writeAnimated(WAD& output) const {
    WriteStream out;
    // No stored record can end the table early, because readAnimated returns before storing one of
    // kind 255.
    for (const AnimateDef& def : animated_) {
        out.writeU8(def.kind);
        writeName(out, def.endName, kNameWidth);
        writeName(out, def.startName, kNameWidth);
        out.writeU32(def.speed);
    }
    // The terminator is padded to a full record, 1 + 9 + 9 + 4 = 23 bytes, although readAnimated
    // needs only its first byte.
    out.writeU8(kAnimatedTerminator);
    writeName(out, "", kNameWidth);
    writeName(out, "", kNameWidth);
    out.writeU32(0);
    LumpRef lump = output.addLump(std::make_shared<Lump>("ANIMATED", out.take()));
    for (const LumpRef& source : animatedSources_)
        lump->addOrigin(*source);
}

void AnimatedList::writeSwitches(WAD& output) const {
    WriteStream out;
    for (const SwitchesDef& def : switches_) {
        writeName(out, def.offName, kNameWidth);
        writeName(out, def.onName, kNameWidth);
        out.writeU16(def.episode);
    }
    writeName(out, "", kNameWidth);
    writeName(out, "", kNameWidth);
    out.writeU16(0);
    LumpRef lump = output.addLump(std::make_shared<Lump>("SWITCHES", out.take()));
    for (const LumpRef& source : switchesSources_)
        lump->addOrigin(*source);
}

} // namespace torvanel
