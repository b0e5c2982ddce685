/*
 * Checks the containers that keep lumps in order and find them by name. OrderedAA holds entries by
 * position with an index from key to position, so the tests change it by key and then read it by
 * position, or the reverse, to see that both views agree. LumpName is tested for its ordering and
 * for how it reads fixed-width fields, then serves as the key type for NameIndex, which maps names
 * to positions.
 */
#include "orderedaa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using torvanel::LumpName;
using torvanel::NameIndex;
using torvanel::OrderedAA;
using Map = OrderedAA<std::string, int>;

namespace {

// Lists values by position, including entries that no key refers to any more. The visitor returns
// nothing, so the walk runs to the end.
std::vector<int> values(const Map& m) {
    std::vector<int> out;
    m.forEach([&](const int& v) { out.push_back(v); });
    return out;
}

} // namespace

TEST(OrderedAA, SetReplacesInPlaceAndAppendsNewKeys) {
    Map m;
    EXPECT_EQ(m.set("A", 1), 0u);
    EXPECT_EQ(m.set("B", 2), 1u);
    EXPECT_EQ(m.set("A", 3), 0u);
    EXPECT_EQ(values(m), (std::vector<int>{3, 2}));
    EXPECT_EQ(m.length(), 2u);
    EXPECT_EQ(m.get("A"), 3);
}

// The key moves to the newest entry, while the older one can be reached only by position or by a
// walk. So length() counts two entries where keys() lists one key.
TEST(OrderedAA, AppendOfPresentKeyKeepsOlderEntryVisible) {
    Map m;
    m.append("THINGS", 1);
    EXPECT_EQ(m.append("THINGS", 2), 1u);
    EXPECT_EQ(m.length(), 2u);
    EXPECT_EQ(m.get("THINGS"), 2);
    EXPECT_EQ(m.at(0), 1);
    EXPECT_EQ(values(m), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"THINGS"}));
}

TEST(OrderedAA, GetWithFallback) {
    Map m;
    m.set("A", 1);
    EXPECT_EQ(m.get("A", -1), 1);
    EXPECT_EQ(m.get("B", -1), -1);
    EXPECT_TRUE(m.contains("A"));
    EXPECT_FALSE(m.contains("a"));
}

TEST(OrderedAA, SortByKeyIsByteOrderWithPrefixFirst) {
    Map m;
    // Each value is the length before its insertion, B 0, a 1, AB 2, Z 3 and A 4. They are all
    // different, so the loop below can find the key for each position.
    for (const char* k : {"B", "a", "AB", "Z", "A"})
        m.set(k, static_cast<int>(m.length()));
    m.sortByKey();
    std::vector<std::string> order;
    for (uint32_t i = 0; i < m.length(); ++i)
        for (const auto& k : m.keys())
            if (m.get(k) == m.at(i))
                order.push_back(k);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "AB", "B", "Z", "a"}));
    // the index follows the new order
    EXPECT_EQ(m.at(0), m.get("A"));
    // B now stands at position 2. With its old position 0 still in the index, this would overwrite
    // A.
    m.set("B", 99);
    EXPECT_EQ(m.at(2), 99);
}

TEST(OrderedAA, ReorderDropsEntriesNoKeyRefersTo) {
    Map m;
    m.append("X", 1);
    m.append("Y", 2);
    m.append("X", 3);
    // X refers to its second entry, so the value 1 at position 0 is dropped and Y's 2 comes before
    // X's 3.
    m.reorder({"Y", "X"});
    EXPECT_EQ(values(m), (std::vector<int>{2, 3}));
    EXPECT_EQ(m.get("X"), 3);
    EXPECT_EQ(m.get("Y"), 2);
}

TEST(OrderedAA, WalkSeesEntriesAppendedDuringIt) {
    Map m;
    m.set("A", 1);
    std::vector<std::pair<int, uint32_t>> seen;
    // A with 1 adds K1 with 2, which adds K2 with 3, which adds nothing and ends the walk. The
    // length must therefore be read anew at each step.
    m.forEachAt([&](int& v, uint32_t pos) {
        seen.emplace_back(v, pos);
        if (v < 3)
            m.set("K" + std::to_string(v), v + 1); // the reference stays valid
        // Written after the insertion, so adding an entry must not move the one being visited.
        v *= 10;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int, uint32_t>>{{1, 0}, {2, 1}, {3, 2}}));
    EXPECT_EQ(values(m), (std::vector<int>{10, 20, 30}));
}

TEST(OrderedAA, WalkStopsWithVisitorCode) {
    Map m;
    for (int i = 0; i < 5; ++i)
        m.set(std::to_string(i), i);
    int visits = 0;
    // Zero goes on and any other code stops the walk and is returned. Values 0, 1 and 2 are
    // visited, hence three visits.
    int code = m.forEach([&](int& v) {
        ++visits;
        return v == 2 ? 7 : 0;
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(visits, 3);
}

TEST(OrderedAA, EmptyMap) {
    Map m;
    EXPECT_EQ(m.length(), 0u);
    EXPECT_TRUE(m.keys().empty());
    EXPECT_EQ(m.forEach([](int&) { ADD_FAILURE() << "visited an entry of an empty map"; }), 0);
    m.sortByKey();
    EXPECT_EQ(m.length(), 0u);
}

// A name's key orders as its bytes do, unsigned, a prefix first; a name field's bytes
// after its first zero are not part of it; upper() folds a to z only.
TEST(LumpName, KeysOrderAndCompareAsTheNames) {
    // The step from \x7f to \x80 would go the wrong way if bytes were compared as signed.
    const char* sorted[] = {"", "A", "AB", "ABCDEFGH", "B", "Z", "a", "\x7f", "\x80", "\xff\xff"};
    for (size_t i = 0; i + 1 < std::size(sorted); ++i)
        EXPECT_LT(LumpName(sorted[i]), LumpName(sorted[i + 1])) << sorted[i];
    for (const char* name : sorted)
        EXPECT_EQ(LumpName(name).str(), name);
    const uint8_t field[8] = {'A', 'B', 0, 'C', 'D', 0, 0, 0};
    EXPECT_EQ(LumpName::fromField(field), LumpName("AB"));
    // All eight bytes are used, so there is no zero to end the name.
    const uint8_t full[8] = {'T', 'E', 'X', 'T', 'U', 'R', 'E', '1'};
    EXPECT_EQ(LumpName::fromField(full).str(), "TEXTURE1");
    // The "[" comes right after Z in ASCII and \xe9 lies outside it; both must stay as they are.
    EXPECT_EQ(LumpName("mAp01z\xe9[").upper(), LumpName("MAP01Z\xe9["));
    // A wider name is its 8 bytes as written.
    EXPECT_EQ(LumpName("AASTINKYP"), LumpName("AASTINKY"));
}

// The flat table through growth: every key found with its position, absent ones not,
// replaced positions kept, and emplace leaving a present key alone.
TEST(NameIndex, FindsEveryKeyAcrossGrowth) {
    NameIndex<LumpName> index;
    for (uint32_t i = 0; i < 20000; ++i)
        index.set(LumpName("N" + std::to_string(i)), i);
    index.set(LumpName("N7"), 70);
    EXPECT_EQ(index.size(), 20000u);
    for (uint32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(index.find(LumpName("N" + std::to_string(i))), i == 7 ? 70u : i);
    EXPECT_EQ(index.find(LumpName("N20000")), index.none);
    // The empty name is an ordinary key: absent here, it is found once it is added below, so it
    // must not be confused with a free slot.
    EXPECT_FALSE(index.contains(LumpName("")));
    // The pair gives the position held and whether the key was added. N3 keeps 3 and the 99 is
    // ignored.
    EXPECT_EQ(index.emplace(LumpName("N3"), 99), std::make_pair(3u, false));
    EXPECT_EQ(index.emplace(LumpName(""), 5), std::make_pair(5u, true));
    EXPECT_EQ(index.find(LumpName("")), 5u);

    // Cleared, it holds nothing, and takes keys again at new positions.
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(LumpName("N3")), index.none);
    EXPECT_EQ(index.emplace(LumpName("N3"), 1), std::make_pair(1u, true));
    EXPECT_EQ(index.size(), 1u);
}
