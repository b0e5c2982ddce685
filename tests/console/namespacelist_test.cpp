#include "namespacelist.h"

#include <gtest/gtest.h>

#include <sstream>

#include "memorywad.h"
#include "mergerun.h"

using namespace torvanel;

namespace {

// An input WAD from (name, data) pairs; an empty data is a marker.
WAD input(const std::vector<MemoryLump>& lumps) { return memoryWad(lumps); }

struct Listed {
    std::string name;
    Bytes data;
    bool operator==(const Listed&) const = default;
    friend void PrintTo(const Listed& l, std::ostream* os) { *os << l.name << " (" << l.data.size() << " bytes)"; }
};

std::vector<Listed> written(const WAD& out) {
    std::vector<Listed> result;
    out.lumps().forEach([&](const LumpRef& l) { result.push_back({l->name(), l->data().toBytes()}); });
    return result;
}

struct Fixture {
    std::ostringstream text;
    Console console{text, false};
    NamespaceList list{console};

    std::vector<Listed> write() {
        WAD out(WADType::pwad);
        list.writeLoose(out);
        list.writeNamespaces(out);
        return written(out);
    }
};

const Bytes A{1}, B{2}, C{3};

} // namespace

TEST(NamespaceList, LaterDifferentLumpWinsInPlaceUnderNormalisedMarkers) {
    Fixture f;
    WAD one = input({{"S_START", {}}, {"TROOA1", A}, {"POSSA1", A}, {"S_END", {}}});
    WAD two = input({{"SS_START", {}}, {"TROOA1", B}, {"POSSA1", A}, {"SS_END", {}}});
    f.list.addWad(one);
    f.list.addWad(two);
    EXPECT_EQ(f.text.str(), "Overwriting SS:TROOA1\n");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"SS_START", {}}, {"TROOA1", B}, {"POSSA1", A}, {"S_END", {}}}));
    EXPECT_TRUE(one.lumps().at(0)->used()); // markers are claimed
    EXPECT_TRUE(one.lumps().at(1)->used());
}

TEST(NamespaceList, MarkerSpellingsAndNames) {
    struct {
        const char* start;
        const char* ns;
        const char* writtenStart;
        const char* writtenEnd;
    } cases[] = {
        {"F_START", "FF", "FF_START", "F_END"},  {"F2_START", "FF", "FF_START", "F_END"},
        {"FF_START", "FF", "FF_START", "F_END"}, {"S_START", "SS", "SS_START", "S_END"},
        {"P1_START", "PP", "PP_START", "PP_END"}, {"P_START", "PP", "PP_START", "PP_END"},
        {"TX_START", "TX", "TX_START", "TX_END"}, {"A_START", "A", "A_START", "A_END"},
        {"F4_START", "F4", "F4_START", "F4_END"}, {"s_START", "s", "s_START", "s_END"},
        {"F1_START", "FF", "FF_START", "F_END"},  {"F3_START", "FF", "FF_START", "F_END"},
        {"P2_START", "PP", "PP_START", "PP_END"}, {"P3_START", "PP", "PP_START", "PP_END"},
    };
    for (const auto& c : cases) {
        Fixture f;
        WAD w = input({{c.start, {}}, {"X", A}, {"Q_END", {}}});
        f.list.addWad(w);
        EXPECT_TRUE(f.list.namespaces().contains(c.ns)) << c.start;
        EXPECT_EQ(f.write(), (std::vector<Listed>{{c.writtenStart, {}}, {"X", A}, {c.writtenEnd, {}}})) << c.start;
    }
}

TEST(NamespaceList, LooseLumpsAndWhatIsIgnored) {
    Fixture f;
    WAD one = input({{"MAP01", {}},        // empty lump outside a namespace: nowhere
                     {"_START", {}},       // "_START" at position 0 opens nothing
                     {"PLAYPAL", A},
                     {"F_START", A},       // a start marker with data is a loose lump
                     {"X_END", {}},        // stray end marker: ignored
                     {"CLAIMED", A}});
    one.lumps().get("CLAIMED")->setUsed(true);
    WAD two = input({{"PLAYPAL", B}, {"COLORMAP", C}, {"PLAYPAL", C}});
    f.list.addWad(one);
    f.list.addWad(two);
    EXPECT_EQ(f.text.str(), "Overwriting loose lump PLAYPAL\nOverwriting loose lump PLAYPAL\n");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PLAYPAL", C}, {"F_START", A}, {"COLORMAP", C}}));
    EXPECT_FALSE(two.lumps().at(1)->used()); // loose lumps are not marked
    EXPECT_FALSE(one.lumps().at(0)->used());
}

TEST(NamespaceList, MarkersDoNotNestAndOpenNamespacesCloseAtEndOfInput) {
    Fixture f;
    WAD one = input({{"P_START", {}}, {"P1_START", {}}, {"WALL1", A}, {"P1_END", {}}, {"AFTER", B}, {"P_END", {}},
                     {"FF_START", {}}, {"FLAT1", A}});
    WAD two = input({{"LOOSE", C}});
    f.list.addWad(one);
    f.list.addWad(two);
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"AFTER", B},
                                             {"LOOSE", C},
                                             {"PP_START", {}},
                                             {"P1_START", {}},
                                             {"WALL1", A},
                                             {"PP_END", {}},
                                             {"FF_START", {}},
                                             {"FLAT1", A},
                                             {"F_END", {}}}));
}

TEST(NamespaceList, OnlyAnEmptyLumpEndsANamespace) {
    Fixture f;
    // A flat named like an end marker stays a member, and the block goes on after it.
    WAD w = input({{"FF_START", {}}, {"LAVA_END", A}, {"LAVA1", B}, {"FF_END", {}}, {"LOOSE", C}});
    f.list.addWad(w);
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"LOOSE", C}, {"FF_START", {}}, {"LAVA_END", A}, {"LAVA1", B},
                                             {"F_END", {}}}));
}

TEST(NamespaceList, MembersAreTakenEvenWhenClaimedAndEmptyNamespacesAreNotWritten) {
    Fixture f;
    WAD w = input({{"SS_START", {}}, {"SS_END", {}}, {"PP_START", {}}, {"TAKEN", A}, {"PP_END", {}}});
    w.lumps().get("TAKEN")->setUsed(true);
    f.list.addWad(w);
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PP_START", {}}, {"TAKEN", A}, {"PP_END", {}}}));
}

TEST(NamespaceList, SortsMembersAndNamespacesKeepFirstAppearanceOrder) {
    Fixture f;
    WAD w = input({{"SS_START", {}}, {"b", A}, {"B", A}, {"A", A}, {"S_END", {}}, {"FF_START", {}}, {"Z", A},
                   {"F_END", {}}});
    f.list.addWad(w);
    f.list.sortNamespaces();
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"SS_START", {}}, {"A", A}, {"B", A}, {"b", A}, {"S_END", {}},
                                             {"FF_START", {}}, {"Z", A}, {"F_END", {}}}));
}

TEST(FilterPatches, KeepsOnlyNamedPatchesCaseSensitively) {
    Fixture f;
    WAD w = input({{"PP_START", {}}, {"WALL1", A}, {"wall2", A}, {"DOOR", A}, {"PP_END", {}}});
    f.list.addWad(w);
    std::vector<std::string> names{"WALL1", "WALL2", "DOOR"};
    filterPatches(f.list.namespaces().get("PP"), names, f.console);
    EXPECT_EQ(f.text.str(), "Not adding unused lump PP:wall2\n");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PP_START", {}}, {"WALL1", A}, {"DOOR", A}, {"PP_END", {}}}));

    Fixture g;
    g.list.addWad(w);
    filterPatches(g.list.namespaces().get("PP"), std::vector<std::string>{"X"}, g.console);
    EXPECT_TRUE(g.write().empty()); // an emptied namespace writes no markers
}
