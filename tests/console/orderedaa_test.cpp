#include "orderedaa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using torvanel::OrderedAA;
using Map = OrderedAA<std::string, int>;

namespace {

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
    m.set("B", 99);
    EXPECT_EQ(m.at(2), 99);
}

TEST(OrderedAA, ReorderDropsEntriesNoKeyRefersTo) {
    Map m;
    m.append("X", 1);
    m.append("Y", 2);
    m.append("X", 3);
    m.reorder({"Y", "X"});
    EXPECT_EQ(values(m), (std::vector<int>{2, 3}));
    EXPECT_EQ(m.get("X"), 3);
    EXPECT_EQ(m.get("Y"), 2);
}

TEST(OrderedAA, WalkSeesEntriesAppendedDuringIt) {
    Map m;
    m.set("A", 1);
    std::vector<std::pair<int, uint32_t>> seen;
    m.forEachAt([&](int& v, uint32_t pos) {
        seen.emplace_back(v, pos);
        if (v < 3)
            m.set("K" + std::to_string(v), v + 1); // the reference stays valid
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
