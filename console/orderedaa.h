// OrderedAA: a map from key to value that remembers the order in which entries were
// added. Every list of the console program is one of these, so its entry order is the
// order of the output file.
//
// Promises:
// - `set` of a present key replaces the value in place: the entry keeps its position.
// - `append` always adds an entry at the end; for a present key the older entry stays
//   visible to walks and positional access, and the key now refers to the newer one.
// - Walks re-read the length before every visit, so entries appended by the visitor are
//   visited in the same walk; values live in a deque, so a reference handed to a visitor
//   stays valid while it appends.
// - `reorder` keeps exactly one entry per key of the key list; entries that no key
//   refers to are dropped.
// - Look-ups go through a flat table (NameIndex): with LumpName keys, a look-up hashes
//   one 64-bit value and allocates nothing.
// Does not: remove entries, or check that `get`/`at` arguments are present or in range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumpname.h"

namespace torvanel {

template <typename Key, typename Value>
class OrderedAA {
public:
    using Position = uint32_t;

    Position append(const Key& key, Value value) {
        values_.push_back(std::move(value));
        Position pos = static_cast<Position>(values_.size() - 1);
        index_.set(key, pos);
        return pos;
    }

    Position set(const Key& key, Value value) {
        const Position pos = index_.find(key);
        if (pos == Index::none)
            return append(key, std::move(value));
        values_[pos] = std::move(value);
        return pos;
    }

    bool contains(const Key& key) const { return index_.contains(key); }
    // The position the key refers to, or `none`.
    static constexpr Position none = UINT32_MAX;
    Position find(const Key& key) const { return index_.find(key); }

    Value& get(const Key& key) { return values_[index_.find(key)]; }
    const Value& get(const Key& key) const { return values_[index_.find(key)]; }

    Value get(const Key& key, Value fallback) const {
        const Position pos = index_.find(key);
        return pos == Index::none ? std::move(fallback) : values_[pos];
    }

    // Room for `count` keys without the table growing.
    void reserve(size_t count) { index_.reserve(count); }

    Value& at(Position pos) { return values_[pos]; }
    const Value& at(Position pos) const { return values_[pos]; }

    Position length() const { return static_cast<Position>(values_.size()); }
    // How many different keys there are: fewer than `length` once a key was appended
    // again.
    Position keyCount() const { return static_cast<Position>(index_.size()); }

    // Every key once, in the order of the entries they refer to: a sort then meets the
    // keys in the same order on every run.
    std::vector<Key> keys() const {
        std::vector<std::pair<Position, Key>> byPosition;
        byPosition.reserve(index_.size());
        index_.forEach([&](const Key& key, Position pos) { byPosition.emplace_back(pos, key); });
        std::sort(byPosition.begin(), byPosition.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Key> result;
        result.reserve(byPosition.size());
        for (auto& [pos, key] : byPosition)
            result.push_back(std::move(key));
        return result;
    }

    // The visitor takes (Value&) or (Value&, Position) and returns void, or an int stop
    // code: a non-zero code ends the walk and becomes its result.
    template <typename Visitor>
    int forEach(Visitor&& visitor) {
        return walk(*this, [&](Value& v, Position) { return visitor(v); });
    }
    template <typename Visitor>
    int forEach(Visitor&& visitor) const {
        return walk(*this, [&](const Value& v, Position) { return visitor(v); });
    }

    template <typename Visitor>
    int forEachAt(Visitor&& visitor) {
        return walk(*this, visitor);
    }
    template <typename Visitor>
    int forEachAt(Visitor&& visitor) const {
        return walk(*this, visitor);
    }

    void reorder(const std::vector<Key>& order) {
        std::deque<Value> reordered;
        for (Position i = 0; i < order.size(); ++i) {
            reordered.push_back(std::move(values_[index_.find(order[i])]));
            index_.set(order[i], i);
        }
        values_ = std::move(reordered);
    }

    template <typename Less = std::less<>>
    void sortByKey(Less less = Less{}) {
        std::vector<Key> sorted = keys();
        std::sort(sorted.begin(), sorted.end(), less);
        reorder(sorted);
    }

private:
    template <typename Self, typename Visitor>
    static int walk(Self& self, Visitor&& visitor) {
        for (Position pos = 0; pos < self.values_.size(); ++pos) {
            auto& value = self.values_[pos];
            if constexpr (std::is_void_v<std::invoke_result_t<Visitor&, decltype(value), Position>>) {
                visitor(value, pos);
            } else {
                if (int code = visitor(value, pos))
                    return code;
            }
        }
        return 0;
    }

    using Index = NameIndex<Key>;

    std::deque<Value> values_;
    Index index_;
};

} // namespace torvanel
