#include "texturelist.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "format.h"
#include "nulltextures.h"
#include "util.h"

namespace torvanel {

namespace {

constexpr size_t kNameSize = 8;
constexpr size_t kDoomPatchSize = 10;
constexpr size_t kStrifePatchSize = 6;
constexpr size_t kDoomRecordSize = 22;
constexpr size_t kStrifeRecordSize = 18;

std::string str(int64_t value) { return std::to_string(value); }

int16_t int16At(const uint8_t* bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

void putU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putU32(uint8_t* at, uint32_t value) {
    putU16(at, static_cast<uint16_t>(value));
    putU16(at + 2, static_cast<uint16_t>(value >> 16));
}

[[noreturn]] void cutShort(const Lump& lump, const std::string& source) {
    throw TextureError(format("%s of %s is cut short: not enough data in stream", {lump.name(), source}));
}

// The count at the start of PNAMES and of the texture lumps; a lump too short to hold
// it is cut short, a negative count is a malformed lump.
int32_t readCount(ReadStream& stream, const Lump& lump, const std::string& source) {
    int32_t count;
    try {
        count = stream.readI32();
    } catch (const StreamError&) {
        cutShort(lump, source);
    }
    if (count < 0)
        throw TextureError(format("%s of %s has a negative count (%s)", {lump.name(), source, str(count)}));
    return count;
}

} // namespace

bool sameTexture(const TextureDef& a, std::span<const PatchDef> aPatches, const TextureDef& b,
                 std::span<const PatchDef> bPatches) {
    if (a.name != b.name || a.width != b.width || a.height != b.height || aPatches.size() != bPatches.size())
        return false;
    for (size_t k = 0; k < aPatches.size(); ++k) {
        const PatchDef& p = aPatches[k];
        const PatchDef& q = bPatches[k];
        if (p.originX != q.originX || p.originY != q.originY || p.name != q.name)
            return false;
    }
    return true;
}

void TextureList::readWad(WAD& wad, const std::string& source, Texture2 texture2) {
    Directory& lumps = wad.lumps();
    if (!lumps.contains("PNAMES") || !lumps.contains("TEXTURE1"))
        return; // the lumps stay unclaimed and reach the output as loose lumps

    // Messages name the input and the textures as a terminal can show them.
    sourceNames_.push_back(std::make_shared<const std::string>(printable(source)));
    const std::string& where = *sourceNames_.back();
    LumpRef pnames = lumps.get("PNAMES");
    readPatchNames(*pnames, where);
    pnames->setUsed(true);
    sources_.push_back(pnames);

    LumpRef texture1 = lumps.get("TEXTURE1");
    readTextureLump(*texture1, where, textures_);
    texture1->setUsed(true);
    sources_.push_back(texture1);

    if (lumps.contains("TEXTURE2")) {
        LumpRef second = lumps.get("TEXTURE2");
        readTextureLump(*second, where, texture2 == Texture2::apart ? texture2_ : textures_);
        second->setUsed(true);
        sources_.push_back(second);
        readTexture2_ = true;
    }
}

void TextureList::readPatchNames(const Lump& lump, const std::string& source) {
    ReadStream stream(lump.data());
    int32_t count = readCount(stream, lump, source);
    // A last name cut short by the end of the lump still reads as far as it goes; a name
    // that would start beyond the end is missing, and the count a lie.
    size_t held = (stream.remaining() + kNameSize - 1) / kNameSize;
    if (static_cast<size_t>(count) > held)
        throw TextureError(format("%s of %s counts %s names, but its %s bytes hold only %s",
                                  {lump.name(), source, str(count), str(lump.size()), str(static_cast<int64_t>(held))}));
    patchNames_.clear();
    patchNames_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        patchNames_.push_back(readName(stream));
}

void TextureList::readTextureLump(const Lump& lump, const std::string& source, Textures& into) {
    ReadStream stream(lump.data());
    int32_t count = readCount(stream, lump, source);
    size_t held = stream.remaining() / 4;
    if (static_cast<size_t>(count) > held)
        throw TextureError(format("%s of %s counts %s textures, but its %s bytes hold only %s offsets",
                                  {lump.name(), source, str(count), str(lump.size()), str(static_cast<int64_t>(held))}));
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (uint32_t& offset : offsets)
        offset = stream.readU32();
    // Sized for every entry, but never for more records than the bytes after the offsets
    // can hold: offsets that all name one record make one entry.
    const size_t records = std::min(offsets.size(), stream.remaining() / kStrifeRecordSize + 1);
    into.reserve(into.length() + records);
    // Several offsets may point at one record, and each record is read once. An offset
    // that comes back to a record stands for its texture again, as if the record were
    // repeated there; that changes nothing when the newest texture of its name is
    // already that record, and only when another definition of the name came in between
    // does the list get a copy, so that the later one still wins when merged. Records
    // may also overlap. A real lump spends at least 18 bytes on every record and 6 on
    // every patch placement, so records and copies that need more bytes than the lump
    // has are refused: a small lump cannot make millions of textures or placements.
    NameIndex<uint64_t> readAt; // by offset and the list's layout flag
    readAt.reserve(records);
    // Room for the placements of Doom records filling the lump, which the bytes after
    // the offsets bound; Strife records may need more.
    std::vector<PatchDef>& pool = ownPool();
    pool.reserve(pool.size() + stream.remaining() / kDoomPatchSize);
    uint64_t needed = 0;
    auto need = [&](size_t patchCount) {
        needed += kStrifeRecordSize + kStrifePatchSize * patchCount;
        if (needed > lump.size())
            throw TextureError(format("%s of %s reads texture records that need at least %s bytes, but it has only "
                                      "%s: its records overlap or repeat",
                                      {lump.name(), source, str(static_cast<int64_t>(needed)), str(lump.size())}));
    };
    // The reading the entry before stands for: its name refers to it now, whatever that
    // entry did, so the same offset again changes nothing.
    uint64_t last = UINT64_MAX;
    for (size_t entry = 0; entry < offsets.size(); ++entry) {
        if (offsets[entry] >= lump.size())
            throw TextureError(format("%s of %s places texture entry %s at offset %s, outside its %s bytes",
                                      {lump.name(), source, str(static_cast<int64_t>(entry)), str(offsets[entry]),
                                       str(lump.size())}));
        // The layout flag decides the size of patch entries: a record read under the
        // other value of it is another reading.
        auto key = [&] { return uint64_t{offsets[entry]} << 1 | (strife_ ? 1u : 0u); };
        if (key() == last)
            continue;
        // A new record will be appended at the list's end: one look-up finds a record
        // read before or holds that place for this one.
        const uint64_t heldUnder = key();
        if (const auto [seen, isNew] = readAt.emplace(heldUnder, into.length()); !isNew) {
            last = key();
            const TextureDef& again = into.at(seen);
            if (&into.get(again.name) == &again)
                continue;
            need(again.patchCount);
            const LumpName name = again.name;
            TextureDef copy = again;
            copy.origin = TextureOrigin{&source, lump.key(), static_cast<uint32_t>(entry)};
            readAt.set(key(), into.append(name, std::move(copy)));
            continue;
        }
        stream.seek(offsets[entry]);
        TextureDef texture;
        texture.name = readName(stream);
        try {
            stream.readU32(); // flags
            texture.width = stream.readI16();
            texture.height = stream.readI16();
            // The Strife layout has no column directory, so its patch count follows the
            // height directly; a Doom record has the directory's zero there instead.
            uint16_t patchCount = stream.readU16();
            if (patchCount != 0) {
                strife_ = true;
            } else {
                stream.readU16();
                patchCount = stream.readU16();
            }
            // The entry size follows the list's flag, not the record: once any record
            // was Strife, every later one of this input is read with Strife entries.
            size_t entrySize = strife_ ? kStrifePatchSize : kDoomPatchSize;
            // A count of 32768 or more is negative as the signed count it stands for.
            if (patchCount >= maxPatchNames || patchCount * entrySize > stream.remaining())
                throw StreamError("not enough data in stream");
            need(patchCount);
            // The entries are all there (checked above): each is read in place. A Doom
            // entry's last four bytes (step direction and colour map) are not kept.
            const uint8_t* entries = stream.take(patchCount * entrySize);
            texture.pool = 0;
            texture.firstPatch = static_cast<uint32_t>(pool.size());
            texture.patchCount = patchCount;
            for (uint16_t k = 0; k < patchCount; ++k) {
                const uint8_t* placed = entries + k * entrySize;
                const int16_t number = int16At(placed + 4);
                if (number < 0 || static_cast<size_t>(number) >= patchNames_.size())
                    throw TextureError(format("PNAMES of %s has %s entries, but texture %s in %s uses entry %s",
                                              {source, str(static_cast<int64_t>(patchNames_.size())),
                                               printable(texture.name.str()), lump.name(), str(number)}));
                pool.push_back(PatchDef{patchNames_[static_cast<size_t>(number)], number, int16At(placed),
                                        int16At(placed + 2)});
            }
        } catch (const StreamError&) {
            throw TextureError(format("%s of %s is cut short in texture %s: not enough data in stream",
                                      {lump.name(), source, printable(texture.name.str())}));
        }
        // Duplicates within one input stay side by side; merging settles them. A record
        // that switched the flag on reads the same with it on, so it is kept under the
        // flag's value after the reading too (the flag never goes off again, so the place
        // held under the old value is never looked up).
        const LumpName name = texture.name;
        texture.origin = TextureOrigin{&source, lump.key(), static_cast<uint32_t>(entry)};
        const Textures::Position at = into.append(name, std::move(texture)); // at the place held
        if (key() != heldUnder)
            readAt.emplace(key(), at);
        last = key();
    }
}

std::string TextureList::originOf(LumpName name) const {
    const Textures::Position at = textures_.find(name);
    if (at == Textures::none || !textures_.at(at).origin.source)
        return {};
    const TextureOrigin& origin = textures_.at(at).origin;
    return format("%s, %s entry %s", {*origin.source, origin.lump.str(), str(origin.entry)});
}

void TextureList::mergeBase(const TextureList& iwad) {
    strife_ = strife_ || iwad.strife_;
    hasBase_ = true;
    sourceNames_.insert(sourceNames_.end(), iwad.sourceNames_.begin(), iwad.sourceNames_.end());
    const uint32_t pools = adoptPools(iwad);
    iwad.textures_.forEach([&](TextureDef texture) {
        texture.pool += pools;
        if (!textures_.contains(texture.name))
            textures_.append(texture.name, texture);
    });
    iwad.texture2_.forEach([&](TextureDef texture) {
        texture.pool += pools;
        texture2_.append(texture.name, texture);
    });
}

TextureList::Textures::Position TextureList::append(TextureDef texture, std::span<const PatchDef> patches) {
    std::vector<PatchDef>& pool = ownPool();
    texture.pool = 0;
    texture.firstPatch = static_cast<uint32_t>(pool.size());
    texture.patchCount = static_cast<uint16_t>(patches.size());
    pool.insert(pool.end(), patches.begin(), patches.end());
    return textures_.append(texture.name, texture);
}

std::vector<PatchDef>& TextureList::ownPool() {
    if (pools_.empty())
        pools_.emplace_back();
    return pools_.front();
}

template <typename Other>
uint32_t TextureList::adoptPools(Other&& other) {
    ownPool(); // first, whatever comes after it
    const uint32_t first = static_cast<uint32_t>(pools_.size());
    if constexpr (std::is_lvalue_reference_v<Other>)
        pools_.insert(pools_.end(), other.pools_.begin(), other.pools_.end());
    else
        std::move(other.pools_.begin(), other.pools_.end(), std::back_inserter(pools_));
    return first;
}

// `Other` is a TextureList const& (its textures copied) or TextureList&& (moved).
template <typename Other>
void TextureList::mergeFrom(Other&& other, Console& console) {
    sources_.insert(sources_.end(), other.sources_.begin(), other.sources_.end());
    sourceNames_.insert(sourceNames_.end(), other.sourceNames_.begin(), other.sourceNames_.end());
    // An input that brings TEXTURE1 without TEXTURE2 leaves an IWAD's TEXTURE2 to be read
    // through its PNAMES. Of several, the longest keeps the most of those numbers right,
    // whatever the order of the inputs: a pack made over the IWAD carries its PNAMES
    // whole, its own names after it.
    if (!other.sources_.empty() && !other.readTexture2_ && other.patchNames_.size() >= keptPatchNames_.size())
        keptPatchNames_ = other.patchNames_;
    if constexpr (!std::is_lvalue_reference_v<Other>) {
        // Into an empty list, an input whose names all differ merges as it stands: each
        // of its textures is new, and none replaces another.
        if (textures_.length() == 0 && texture2_.length() == 0 &&
            other.textures_.keyCount() == other.textures_.length()) {
            textures_ = std::move(other.textures_);
            pools_ = std::move(other.pools_);
            return;
        }
    }
    if (other.textures_.length() == 0)
        return;
    // The patches stay where they are, in pools this list takes over; the textures
    // taken refer to them there.
    const uint32_t pools = adoptPools(std::forward<Other>(other));
    textures_.reserve(textures_.length() + other.textures_.length());
    other.textures_.forEach([&](TextureDef texture) {
        texture.pool += pools;
        const LumpName name = texture.name;
        const Textures::Position held = textures_.find(name);
        if (held == Textures::none) {
            // A texture of the IWAD's TEXTURE2 is replaced by one in TEXTURE1, which ports
            // search first.
            if (const Textures::Position base = texture2_.find(name); base != Textures::none) {
                const TextureDef& old = texture2_.at(base);
                if (sameTexture(old, patches(old), texture, patches(texture)))
                    return;
                console.warn("Overwriting texture %s", {name.str()});
            }
            textures_.append(name, texture);
        } else if (TextureDef& old = textures_.at(held); !sameTexture(old, patches(old), texture, patches(texture))) {
            console.warn("Overwriting texture %s", {name.str()});
            old = texture;
        }
    });
}

void TextureList::merge(const TextureList& other, Console& console) { mergeFrom(other, console); }

void TextureList::merge(TextureList&& other, Console& console) { mergeFrom(std::move(other), console); }

namespace {

// The numbers of the names of a PNAMES being built: a slot holds a number plus one (zero
// for none) in its low half and 16 bits of the name's hash in its high half, and the
// names themselves stay in the table being built. At most 32,768 names make 64 Ki slots
// of 4 bytes, which stay in a core's own cache with the names; slots holding the names
// too (16 bytes) did not, and every look-up went further out. The hash bits spare a
// look at the name for nearly every slot of another name on the way.
class PatchNumbers {
    static_assert(maxPatchNames < 0xFFFF, "a number plus one fits in a slot's low half");

public:
    PatchNumbers(const std::vector<LumpName>& names, size_t most) : names_(names) {
        size_t capacity = 16;
        while (capacity * 2 < most * 3) // at most two thirds full
            capacity *= 2;
        slots_.assign(capacity, 0);
    }
    // The number of the name; a name not there yet is given `next`, which the caller
    // then makes the number of the name in the table being built.
    uint32_t numberOf(LumpName name, uint32_t next) {
        const size_t mask = slots_.size() - 1;
        const size_t hash = LumpNameHash{}(name);
        const uint32_t tag = static_cast<uint32_t>(hash >> 48) << 16;
        size_t slot = hash & mask;
        for (; slots_[slot] != 0; slot = (slot + 1) & mask)
            if ((slots_[slot] & 0xFFFF0000u) == tag && names_[(slots_[slot] & 0xFFFFu) - 1] == name)
                return (slots_[slot] & 0xFFFFu) - 1;
        slots_[slot] = tag | (next + 1);
        return next;
    }

private:
    const std::vector<LumpName>& names_;
    std::vector<uint32_t> slots_;
};

} // namespace

void TextureList::rebuildPatchNames() {
    patchNames_.clear();
    size_t placements = 0;
    auto count = [&](const TextureDef& texture) { placements += texture.patchCount; };
    textures_.forEach(count);
    texture2_.forEach(count);
    const size_t most = std::min(maxPatchNames, placements + keptPatchNames_.size());
    patchNames_.reserve(most);
    PatchNumbers numbers(patchNames_, most);
    if (!hasBase_ && textures_.length() > 0) {
        // Names past what 16-bit patch numbers reach cannot be read through it anyway.
        const size_t kept = std::min(keptPatchNames_.size(), maxPatchNames);
        patchNames_.assign(keptPatchNames_.begin(), keptPatchNames_.begin() + static_cast<std::ptrdiff_t>(kept));
        for (size_t i = 0; i < kept; ++i)
            numbers.numberOf(patchNames_[i], static_cast<uint32_t>(i)); // a repeated name keeps its first number
    }
    auto renumber = [&](const TextureDef& texture) {
        // A run shared by several definitions (offsets at one record) is renumbered
        // once for each, to the same numbers: a number follows from the name alone.
        const std::span<PatchDef> patches(pools_[texture.pool].data() + texture.firstPatch, texture.patchCount);
        for (PatchDef& patch : patches) {
            const uint32_t next = static_cast<uint32_t>(patchNames_.size());
            const uint32_t number = numbers.numberOf(patch.name, next);
            if (number == next) {
                if (next == maxPatchNames)
                    throw TextureError(format("The merged PNAMES cannot hold patch %s of texture %s: it would be name "
                                              "number %s, but 16-bit patch numbers reach only %s names",
                                              {printable(patch.name.str()), printable(texture.name.str()),
                                               str(static_cast<int64_t>(maxPatchNames + 1)),
                                               str(static_cast<int64_t>(maxPatchNames))}));
                patchNames_.push_back(patch.name);
            }
            patch.patchIndex = static_cast<int16_t>(number);
        }
    };
    textures_.forEach(renumber);
    texture2_.forEach(renumber);
}

void TextureList::sortByName(Console& console) {
    textures_.sortByKey([&](LumpName a, LumpName b) {
        bool aNull = isNullTexture(a.str());
        bool bNull = isNullTexture(b.str());
        if (aNull && bNull) {
            if (a != b)
                console.warn("Multiple NULL texture names found. Please use only one of %s or %s.", {a.str(), b.str()});
            return a < b;
        }
        if (aNull != bNull)
            return aNull;
        return a < b;
    });
}

Bytes TextureList::textureLumpData(const Textures& textures) const {
    const size_t recordSize = strife_ ? kStrifeRecordSize : kDoomRecordSize;
    const size_t patchSize = strife_ ? kStrifePatchSize : kDoomPatchSize;
    // The lump is sized first and filled in place; what is not written (flags, the
    // column directory, a placement's step direction and colour map) stays zero.
    size_t size = 4 + 4 * static_cast<size_t>(textures.length());
    textures.forEach([&](const TextureDef& texture) { size += recordSize + patchSize * texture.patchCount; });
    Bytes lump(size, 0);
    putU32(lump.data(), textures.length());
    uint8_t* offsets = lump.data() + 4;
    uint8_t* record = offsets + 4 * static_cast<size_t>(textures.length());
    textures.forEach([&](const TextureDef& texture) {
        putU32(offsets, static_cast<uint32_t>(record - lump.data()));
        offsets += 4;
        putName(record, texture.name);
        putU16(record + 12, static_cast<uint16_t>(texture.width));
        putU16(record + 14, static_cast<uint16_t>(texture.height));
        putU16(record + recordSize - 2, texture.patchCount);
        record += recordSize;
        for (const PatchDef& patch : patches(texture)) {
            putU16(record, static_cast<uint16_t>(patch.originX));
            putU16(record + 2, static_cast<uint16_t>(patch.originY));
            putU16(record + 4, static_cast<uint16_t>(patch.patchIndex));
            record += patchSize;
        }
    });
    return lump;
}

void TextureList::writeTextures(WAD& output) const {
    if (textures_.length() == 0)
        return;
    Bytes pnames(4 + kNameSize * patchNames_.size());
    putU32(pnames.data(), static_cast<uint32_t>(patchNames_.size()));
    for (size_t i = 0; i < patchNames_.size(); ++i)
        putName(pnames.data() + 4 + kNameSize * i, patchNames_[i]);

    LumpRef textureLump = output.addLump(std::make_shared<Lump>("TEXTURE1", textureLumpData(textures_)));
    LumpRef namesLump = output.addLump(std::make_shared<Lump>("PNAMES", std::move(pnames)));
    for (const LumpRef& source : sources_) {
        textureLump->addOrigin(*source);
        if (source->name() == "PNAMES")
            namesLump->addOrigin(*source);
    }
    // The IWAD's TEXTURE2, read through this PNAMES now; its lumps are no input's.
    if (texture2_.length() > 0)
        output.addLump(std::make_shared<Lump>("TEXTURE2", textureLumpData(texture2_)));
}

} // namespace torvanel
