// LumpName: a name of at most 8 bytes (a lump, texture, map or namespace name) held as
// one 64-bit key, the first byte highest, so that equal names are equal keys and keys
// order as the names do byte by byte (a name that is a prefix of another first). A name
// is the bytes before its first zero byte, as in a directory's name field. A wider name
// (none comes from a file: every name field has 8 bytes) is keyed by the 8 bytes its
// field would hold, so names written the same are one key.
//
// NameIndex: a flat open-addressing table from such keys (or any hashable key) to a
// 32-bit position, sized up front where the count is known; the lists look names up in
// it without allocating.
#pragma once

#include <algorithm>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvanel {

class LumpName {
public:
    static constexpr size_t width = 8;

    constexpr LumpName() = default;
    // Implicit, so that a list is looked up with the name as the program holds it.
    constexpr LumpName(std::string_view name) : key_(pack(name)) {}
    LumpName(const std::string& name) : LumpName(std::string_view(name)) {}
    constexpr LumpName(const char* name) : LumpName(std::string_view(name)) {}

    // The name in an 8-byte field: the bytes before the first zero byte.
    static LumpName fromField(const uint8_t* field) { return fromKey(cutAtZero(load(field))); }
    static constexpr LumpName fromKey(uint64_t key) {
        LumpName name;
        name.key_ = key;
        return name;
    }

    // The same name with a to z as A to Z, for look-ups that ignore case as ports do.
    constexpr LumpName upper() const {
        uint64_t key = key_;
        for (int shift = 0; shift < 64; shift += 8) {
            const uint64_t c = key >> shift & 0xFF;
            if (c >= 'a' && c <= 'z')
                key -= uint64_t{'a' - 'A'} << shift;
        }
        return fromKey(key);
    }

    constexpr uint64_t key() const { return key_; }
    std::string str() const {
        std::string s;
        for (int shift = 56; shift >= 0 && (key_ >> shift & 0xFF) != 0; shift -= 8)
            s.push_back(static_cast<char>(key_ >> shift & 0xFF));
        return s;
    }

    constexpr auto operator<=>(const LumpName&) const = default;

private:
    static constexpr uint64_t pack(std::string_view name) {
        if (!std::is_constant_evaluated()) {
            uint8_t field[width] = {};
            std::memcpy(field, name.data(), name.size() < width ? name.size() : width);
            return cutAtZero(load(field));
        }
        uint64_t key = 0;
        for (size_t i = 0; i < name.size() && i < width && name[i] != 0; ++i)
            key |= uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
        return key;
    }

    // Eight bytes, the first one highest.
    static uint64_t load(const uint8_t* bytes) {
        uint64_t key;
        std::memcpy(&key, bytes, width);
        if constexpr (std::endian::native == std::endian::little)
            key = __builtin_bswap64(key);
        return key;
    }

    // The key without its first zero byte and every byte after it.
    static constexpr uint64_t cutAtZero(uint64_t key) {
        constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        // The top bit of each byte that is zero, and of no other: no carry crosses bytes.
        const uint64_t zeros = ~(((key & low7) + low7) | key | low7);
        if (zeros == 0)
            return key;
        const int kept = std::countl_zero(zeros) & ~7; // bits in front of the first zero byte
        return kept == 0 ? 0 : key & ~(~uint64_t{0} >> kept);
    }

    uint64_t key_ = 0;
};

struct LumpNameHash {
    size_t operator()(LumpName name) const {
        // Names share long runs of bytes (MAP01, MAP02...): a multiply spreads them.
        uint64_t h = name.key() * 0x9e3779b97f4a7c15ull;
        return static_cast<size_t>(h ^ h >> 29);
    }
};

template <typename Key>
struct IndexHash : std::hash<Key> {};
template <>
struct IndexHash<LumpName> : LumpNameHash {};
// The standard hash of an integer is the integer itself, whose low bits alone would pick
// the slot: offsets that share them would pile up.
template <>
struct IndexHash<uint64_t> {
    size_t operator()(uint64_t v) const { return LumpNameHash{}(LumpName::fromKey(v)); }
};

template <typename Key, typename Hash = IndexHash<Key>>
class NameIndex {
public:
    using Position = uint32_t;
    static constexpr Position none = UINT32_MAX;

    // Room for `count` keys without growing.
    void reserve(size_t count) {
        size_t capacity = 16;
        while (capacity * 2 < count * 3)
            capacity *= 2;
        if (capacity > slots_.size())
            rehash(capacity);
    }

    // The position stored for the key, or `none`.
    Position find(const Key& key) const {
        if (slots_.empty())
            return none;
        for (size_t i = first(key);; i = (i + 1) & mask()) {
            const Slot& slot = slots_[i];
            if (slot.position == none)
                return none;
            if (slot.key == key)
                return slot.position;
        }
    }
    bool contains(const Key& key) const { return find(key) != none; }

    // Stores the key's position, replacing the one it had.
    void set(const Key& key, Position position) { slotFor(key).position = position; }
    // Stores the position when the key is new; returns the stored one and whether it was.
    std::pair<Position, bool> emplace(const Key& key, Position position) {
        Slot& slot = slotFor(key);
        if (slot.position != none)
            return {slot.position, false};
        slot.position = position;
        return {position, true};
    }

    size_t size() const { return count_; }
    // Forgets every key and keeps the room, for the next ones.
    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        count_ = 0;
    }

    // Calls f(key, position) for every key, in no particular order.
    template <typename F>
    void forEach(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.position != none)
                f(slot.key, slot.position);
    }

private:
    struct Slot {
        Key key{};
        Position position = none;
    };

    // The key's slot; a new key's holds `none`, and the caller stores a position in it.
    Slot& slotFor(const Key& key) {
        // At most two thirds full: probes stay short.
        if ((count_ + 1) * 3 > slots_.size() * 2)
            rehash(slots_.empty() ? 16 : slots_.size() * 2);
        size_t i = first(key);
        for (; slots_[i].position != none; i = (i + 1) & mask())
            if (slots_[i].key == key)
                return slots_[i];
        ++count_;
        slots_[i].key = key;
        return slots_[i];
    }

    size_t mask() const { return slots_.size() - 1; }
    size_t first(const Key& key) const { return Hash{}(key) & mask(); }

    void rehash(size_t capacity) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(capacity, Slot{});
        for (Slot& slot : old) {
            if (slot.position == none)
                continue;
            size_t i = first(slot.key);
            while (slots_[i].position != none)
                i = (i + 1) & mask();
            slots_[i] = std::move(slot);
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

} // namespace torvanel
