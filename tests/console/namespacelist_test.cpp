/*
 * Feeds small in-memory WADs to a NamespaceList and compares what it then writes, lump by lump,
 * and the messages it prints on the way. Each test builds its inputs from name and data pairs,
 * adds them in order to a fresh Fixture, in some cases sorts or filters, and reads the result back
 * as a flat list. The order of adding matters, since a later lump replaces an earlier one of the
 * same name, and so does marking a lump used, which has to happen before its WAD is added. The
 * expected texts are compared whole, so an extra message fails a test as surely as a missing one.
 */
#include "namespacelist.h"

#include <gtest/gtest.h>

#include <sstream>

#include "memorywad.h"
#include "mergerun.h"

using namespace torvanel;

namespace {

// An input WAD from (name, data) pairs; an empty data is a marker.
WAD input(const std::vector<MemoryLump>& lumps) { return memoryWad(lumps); }

// One lump of the output, equal to another only if both name and bytes match. GoogleTest finds
// PrintTo by argument type and uses it in failure messages. It shows sizes and not contents, so A
// and B under one name print alike even though they compare unequal.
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

// The order of the members matters: they are initialised as declared, and console takes text while
// list takes console.
struct Fixture {
    std::ostringstream text;
    Console console{text, false};
    NamespaceList list{console};

    // Loose lumps go out before the namespaces, so expected lists start with them wherever they
    // stood in the input.
    std::vector<Listed> write() {
        WAD out(WADType::pwad);
        list.writeLoose(out);
        list.writeNamespaces(out);
        return written(out);
    }
};

// The same size but different contents, so only a comparison of the bytes can tell them apart.
const Bytes A{1}, B{2}, C{3};

} // namespace

// TROOA1 changes from A to B, which is reported, and keeps its place ahead of POSSA1. POSSA1 is A
// in both inputs, so it stays single and nothing is said.
TEST(NamespaceList, LaterDifferentLumpWinsInPlaceUnderNormalisedMarkers) {
    Fixture f;
    WAD one = input({{"S_START", {}}, {"TROOA1", A}, {"POSSA1", A}, {"S_END", {}}});
    WAD two = input({{"SS_START", {}}, {"TROOA1", B}, {"POSSA1", A}, {"SS_END", {}}});
    f.list.addWad(one, "in.wad");
    f.list.addWad(two, "in.wad");
    EXPECT_EQ(f.text.str(), "Overwriting SS:TROOA1\n");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"SS_START", {}}, {"TROOA1", B}, {"POSSA1", A}, {"S_END", {}}}));
    EXPECT_TRUE(one.lumps().at(0)->used()); // markers are claimed
    EXPECT_TRUE(one.lumps().at(1)->used());
}

// F, F1, F2 and F3 fold into FF, and P, P1, P2 and P3 into PP, but F4 keeps its own name, and a
// lower-case s is not folded into SS. The written pair is uneven for two of them: FF_START ends
// with F_END and SS_START with S_END, while PP ends with PP_END.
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
        // Q_END closes the block in each row, so the end marker written must come from the
        // namespace and not from the input's own closing marker.
        WAD w = input({{c.start, {}}, {"X", A}, {"Q_END", {}}});
        f.list.addWad(w, "in.wad");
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
    // Set before addWad, which passes over a loose lump that is already used: CLAIMED is missing
    // from the output.
    one.lumps().get("CLAIMED")->setUsed(true);
    WAD two = input({{"PLAYPAL", B}, {"COLORMAP", C}, {"PLAYPAL", C}});
    f.list.addWad(one, "one.wad");
    f.list.addWad(two, "two.wad");
    EXPECT_EQ(f.text.str(), "one.wad has X_END without a start marker before it: the marker closes nothing.\n"
                            "Overwriting loose lump PLAYPAL\nOverwriting loose lump PLAYPAL\n");
    // PLAYPAL goes from A to B to C, hence two messages, and still comes first, where its first
    // copy stood.
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PLAYPAL", C}, {"F_START", A}, {"COLORMAP", C}}));
    EXPECT_FALSE(two.lumps().at(1)->used()); // loose lumps are not marked
    EXPECT_FALSE(one.lumps().at(0)->used());
}

TEST(NamespaceList, MarkersDoNotNestAndOpenNamespacesCloseAtEndOfInput) {
    Fixture f;
    WAD one = input({{"P_START", {}}, {"P1_START", {}}, {"WALL1", A}, {"P1_END", {}}, {"AFTER", B}, {"P_END", {}},
                     {"FF_START", {}}, {"FLAT1", A}});
    WAD two = input({{"LOOSE", C}});
    f.list.addWad(one, "one.wad");
    f.list.addWad(two, "two.wad");
    // P_END follows the P1_END that closed the patches: the outer end of nested
    // markers, not a stray one.
    EXPECT_EQ(f.text.str(), "one.wad has FF_START but no FF_END after it: its namespace runs to the end of the file.\n");
    // The P1_START inside the open block is kept as an ordinary empty member. P1_END closes the
    // block, which makes AFTER loose. LOOSE is loose too, because the FF block left open by
    // one.wad does not carry over into two.wad.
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
    f.list.addWad(w, "in.wad");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"LOOSE", C}, {"FF_START", {}}, {"LAVA_END", A}, {"LAVA1", B},
                                             {"F_END", {}}}));
}

TEST(NamespaceList, MembersAreTakenEvenWhenClaimedAndEmptyNamespacesAreNotWritten) {
    Fixture f;
    WAD w = input({{"SS_START", {}}, {"SS_END", {}}, {"PP_START", {}}, {"TAKEN", A}, {"PP_END", {}}});
    // A used flag keeps a loose lump out, but not a member of a namespace.
    w.lumps().get("TAKEN")->setUsed(true);
    f.list.addWad(w, "in.wad");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PP_START", {}}, {"TAKEN", A}, {"PP_END", {}}}));
}

TEST(NamespaceList, SortsMembersAndNamespacesKeepFirstAppearanceOrder) {
    Fixture f;
    WAD w = input({{"SS_START", {}}, {"b", A}, {"B", A}, {"A", A}, {"S_END", {}}, {"FF_START", {}}, {"Z", A},
                   {"F_END", {}}});
    f.list.addWad(w, "in.wad");
    f.list.sortNamespaces();
    // Members sort with upper case before lower, and b and B remain two separate lumps. SS stays
    // ahead of FF because it was seen first, not by name.
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"SS_START", {}}, {"A", A}, {"B", A}, {"b", A}, {"S_END", {}},
                                             {"FF_START", {}}, {"Z", A}, {"F_END", {}}}));
}

TEST(FilterPatches, KeepsOnlyNamedPatchesCaseSensitively) {
    Fixture f;
    WAD w = input({{"PP_START", {}}, {"WALL1", A}, {"wall2", A}, {"DOOR", A}, {"PP_END", {}}});
    f.list.addWad(w, "in.wad");
    // WALL2 does not match the lump wall2, so that patch is dropped and reported.
    std::vector<LumpName> names{"WALL1", "WALL2", "DOOR"};
    filterPatches(f.list.namespaces().get("PP"), names, f.console);
    EXPECT_EQ(f.text.str(), "Not adding unused lump PP:wall2\n");
    EXPECT_EQ(f.write(), (std::vector<Listed>{{"PP_START", {}}, {"WALL1", A}, {"DOOR", A}, {"PP_END", {}}}));

    // The same WAD serves again although the first list has already taken its lumps, since members
    // are accepted even when used.
    Fixture g;
    g.list.addWad(w, "in.wad");
    filterPatches(g.list.namespaces().get("PP"), std::vector<LumpName>{"X"}, g.console);
    EXPECT_TRUE(g.write().empty()); // an emptied namespace writes no markers
}

// A start counts only if it comes before the end, so FF_END ahead of F_START is stray. An end of
// another kind closes the open block with a message, and a second S_END then finds nothing open.
// In the row where F_END closes the S block, the later S_END goes unreported, because an S_START
// did come before it.
TEST(NamespaceList, UnbalancedMarkersAreWarnedOfByFileAndMarker) {
    struct Row {
        const char* name;
        std::vector<MemoryLump> lumps;
        std::string warning;
    };
    // For the balanced rows, which must print nothing.
    const std::string none;
    for (const Row& row : std::vector<Row>{
             {"start without end", {{"S_START", {}}, {"TROOA1", A}},
              "b.wad has S_START but no S_END after it: its namespace runs to the end of the file.\n"},
             {"end without start", {{"LOOSE", A}, {"S_END", {}}},
              "b.wad has S_END without a start marker before it: the marker closes nothing.\n"},
             {"end before its start", {{"FF_END", {}}, {"F_START", {}}, {"FLAT1", A}, {"F_END", {}}},
              "b.wad has FF_END without a start marker before it: the marker closes nothing.\n"},
             {"the end of another namespace, twice", {{"P_START", {}}, {"WALL1", A}, {"S_END", {}}, {"S_END", {}}},
              "b.wad has S_END after P_START: it closes that namespace all the same, and the lumps after it are not "
              "in it.\n"
              "b.wad has S_END without a start marker before it: the marker closes nothing.\n"},
             {"the end of another namespace inside one", {{"S_START", {}}, {"TROOA1", A}, {"F_END", {}}, {"TROOB1", B},
                                                          {"S_END", {}}},
              "b.wad has F_END after S_START: it closes that namespace all the same, and the lumps after it are not "
              "in it.\n"},
             {"both", {{"X_END", {}}, {"FF_START", {}}, {"FLAT1", A}},
              "b.wad has X_END without a start marker before it: the marker closes nothing.\n"
              "b.wad has FF_START but no FF_END after it: its namespace runs to the end of the file.\n"},
             {"mixed spellings", {{"SS_START", {}}, {"TROOA1", A}, {"S_END", {}}}, none},
             {"nested as in an IWAD",
              {{"F_START", {}}, {"F1_START", {}}, {"FLAT1", A}, {"F1_END", {}}, {"F2_START", {}}, {"FLAT2", B},
               {"F2_END", {}}, {"F_END", {}}},
              none},
         }) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row, so that messages and namespaces from one row cannot reach
        // the next.
        Fixture f;
        WAD w = input(row.lumps);
        f.list.addWad(w, "b.wad");
        EXPECT_EQ(f.text.str(), row.warning);
    }
}
