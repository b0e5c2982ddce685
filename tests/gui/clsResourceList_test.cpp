#include "clsError.h"
#include "clsResourceList.h"
#include "clsWAD.h"
#include "modSHA256.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace fixture;
using namespace std::string_literals;

namespace {

std::vector<std::string> Names(const clsResourceList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.nLumps(); ++i) names.push_back(list.GetLump(i)->Name());
    return names;
}

ByteString Data(char c) { return ByteString(3, static_cast<std::uint8_t>(c)); }

}  // namespace

TEST(clsResourceList, GathersBetweenEveryMarkerSpelling) {
    struct Row {
        std::string name;
        ResourceType type;
        WadBuilder wad;
        std::vector<std::string> collected;
        // What the load warns of the markers: a block left open, an end that closes nothing.
        std::vector<std::string> warnings;
    };
    std::vector<Row> rows = {
        {"double markers", PatchType, WadBuilder().Marker("PP_START").Lump("A", Data('a')).Lump("B", Data('b')).Marker("PP_END"), {"A", "B"}, {}},
        {"single markers, sub-markers skipped", PatchType,
         WadBuilder().Marker("P_START").Marker("P1_START").Lump("A", Data('a')).Marker("P1_END").Marker("P_END").Lump("X", Data('x')),
         {"A"}, {}},
        {"P_START closed by PP_END", PatchType,
         WadBuilder().Marker("P_START").Lump("A", Data('a')).Marker("PP_END").Lump("B", Data('b')), {"A"}, {}},
        {"PP_START closed by P_END", PatchType,
         WadBuilder().Marker("PP_START").Lump("A", Data('a')).Marker("P_END").Lump("B", Data('b')), {"A"}, {}},
        {"a start inside a block goes on with it", FlatType,
         WadBuilder().Marker("F_START").Lump("F0", Data('0')).Marker("FF_START").Lump("F1", Data('1'))
             .Marker("FF_START").Lump("F2", Data('2')).Marker("F_END"),
         {"F0", "F1", "F2"}, {}},
        {"every block, in file order (WADs joined end to end)", PatchType,
         WadBuilder().Marker("P_START").Lump("A", Data('1')).Lump("B", Data('b')).Marker("P_END").Lump("X", Data('x'))
             .Marker("PP_START").Lump("A", Data('2')).Marker("PP_END"),
         {"A", "B", "A"}, {}},
        {"F_START alone", FlatType, WadBuilder().Marker("F_START").Lump("F1", Data('1')).Marker("FF_END"), {"F1"}, {}},
        {"S_START without end runs to the end of the file", SpriteType,
         WadBuilder().Lump("X", Data('x')).Marker("S_START").Lump("S1", Data('1')).Marker("P_END").Lump("S2", Data('2')),
         {"S1", "S2"}, {"in.wad has S_START but no S_END after it: its sprites run to the end of the file."}},
        {"SS markers", SpriteType, WadBuilder().Marker("SS_START").Lump("S1", Data('1')).Marker("SS_END"), {"S1"}, {}},
        {"empty lump between markers", PatchType,
         WadBuilder().Marker("PP_START").Marker("EMPTY").Lump("A", Data('a')).Marker("PP_END"), {"A"}, {}},
        {"duplicates in one file both kept", PatchType,
         WadBuilder().Marker("P_START").Lump("A", Data('1')).Lump("A", Data('2')).Marker("P_END"), {"A", "A"}, {}},
        {"lower-case stored marker is not found", PatchType,
         WadBuilder().Marker("p_start").Lump("A", Data('a')).Marker("p_end"), {}, {}},
        {"name kept as stored, trimmed", PatchType,
         WadBuilder().Marker("P_START").Lump("wall\0x"s, Data('w')).Marker("P_END"), {"wall x"}, {}},
        {"no markers", FlatType, WadBuilder().Lump("A", Data('a')), {}, {}},
        {"the first of two open starts is named", FlatType,
         WadBuilder().Marker("FF_START").Lump("F1", Data('1')).Marker("F_START").Lump("F2", Data('2')), {"F1", "F2"},
         {"in.wad has FF_START but no FF_END after it: its flats run to the end of the file."}},
        {"end without start", PatchType, WadBuilder().Lump("A", Data('a')).Marker("PP_END"), {},
         {"in.wad has PP_END without a start marker before it: the marker closes nothing."}},
        {"stray end, then a block left open", PatchType, WadBuilder().Marker("P_END").Marker("P_START").Lump("A", Data('a')),
         {"A"},
         {"in.wad has P_END without a start marker before it: the marker closes nothing.",
          "in.wad has P_START but no P_END after it: its patches run to the end of the file."}},
        {"a second end after a block", PatchType,
         WadBuilder().Marker("P_START").Lump("A", Data('a')).Marker("P_END").Marker("PP_END"), {"A"}, {}},
        {"another kind's markers", SpriteType, WadBuilder().Marker("P_START").Lump("A", Data('a')), {}, {}},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsResourceList list;
        list.SetResourceType(row.type);
        list.LoadFromWAD(Open(dir, "in.wad", row.wad), false);
        EXPECT_EQ(Names(list), row.collected);
        EXPECT_EQ(list.MarkerWarnings(), row.warnings);
        for (std::int32_t i = 0; i < list.nLumps(); ++i) {
            EXPECT_FALSE(list.GetLump(i)->IWAD);
            EXPECT_TRUE(list.GetLump(i)->Hash.empty());  // digests only when asked
        }
    }
}

TEST(clsResourceList, EachLoadWarnsOfItsOwnFile) {
    TempDir dir;
    clsResourceList list;
    list.SetResourceType(SpriteType);
    list.LoadFromWAD(Open(dir, "b.wad", WadBuilder().Marker("S_START").Lump("S1", Data('1'))), false);
    EXPECT_EQ(list.MarkerWarnings(),
              std::vector<std::string>{"b.wad has S_START but no S_END after it: its sprites run to the end of the file."});
    list.LoadFromWAD(Open(dir, "c.wad", WadBuilder().Marker("S_START").Lump("S2", Data('2')).Marker("S_END")), false);
    EXPECT_TRUE(list.MarkerWarnings().empty());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"S1", "S2"}));
}

TEST(clsResourceList, KindsNameTheirMarkersAndWords) {
    clsResourceList list;
    EXPECT_EQ(list.ListType(), PatchType);
    EXPECT_EQ(list.StartMarker(), "PP_START");
    EXPECT_EQ(list.TypeName(true), "patches");
    list.SetResourceType(FlatType);
    EXPECT_EQ(list.TypeName(false), "flat");
    EXPECT_EQ(list.EndMarker(), "FF_END");
    EXPECT_EQ(list.AltEndMarker(), "F_END");
    list.SetResourceType(SpriteType);
    EXPECT_EQ(list.TypeName(true), "sprites");
    EXPECT_EQ(list.AltStartMarker(), "S_START");
    list.SetResourceType(static_cast<ResourceType>(7));
    EXPECT_EQ(list.TypeName(true), "");
    EXPECT_EQ(list.StartMarker(), "SS_START");  // markers stay for an unknown kind
}

TEST(clsResourceList, CompileWritesPwadLumpsAndPnamesNamesAll) {
    TempDir dir;
    auto iwad = Open(dir, "iwad.wad", WadBuilder("IWAD").Marker("P_START").Lump("I1", Data('1')).Lump("I2", Data('2'))
                                            .Lump("I3", Data('3')).Marker("P_END"));
    auto pwad = Open(dir, "pwad.wad", WadBuilder().Marker("PP_START").Lump("new", Bytes("PWADDATA")).Marker("PP_END"));
    clsResourceList list;
    EXPECT_FALSE(list.PWADLumps());
    list.LoadFromWAD(iwad, true);
    EXPECT_FALSE(list.PWADLumps());
    list.LoadFromWAD(pwad, false);
    EXPECT_TRUE(list.PWADLumps());

    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    list.CompileToWAD(out);
    list.CompilePNAMESToWAD(out);
    clsResourceList flats;
    flats.SetResourceType(FlatType);
    flats.CompilePNAMESToWAD(out);  // adds nothing
    out.Update();
    EXPECT_EQ(Names(out), (std::vector<std::string>{"PP_START", "NEW", "PP_END", "PNAMES"}));
    EXPECT_EQ(out.LumpGet(1), Bytes("PWADDATA"));
    ByteString pnames = out.LumpGet(3);
    ASSERT_EQ(pnames.size(), 36u);
    EXPECT_EQ(GetS32(pnames, 0), 4);
    EXPECT_EQ(std::string(pnames.begin() + 4, pnames.end()), "I1\0\0\0\0\0\0I2\0\0\0\0\0\0I3\0\0\0\0\0\0new\0\0\0\0\0"s);
}

TEST(clsResourceList, NumForNameIsExactAndFindsTheFirst) {
    TempDir dir;
    auto wad = Open(dir, "in.wad", WadBuilder().Marker("P_START").Lump("door2", Data('a')).Lump("DOOR2", Data('b'))
                                       .Lump("DOOR2", Data('c')).Marker("P_END"));
    clsResourceList list;
    list.LoadFromWAD(wad, false);
    EXPECT_EQ(list.NumForName("DOOR2"), 1);
    EXPECT_EQ(list.NumForName("door2"), 0);
    EXPECT_EQ(list.NumForName("Door2"), -1);
}

// Every way the list or its entries change, checked against a plain scan.
TEST(clsResourceList, HashedLookupStaysExactUnderEveryChange) {
    clsResourceList list;
    std::vector<std::shared_ptr<clsResourceLump>> spare;
    std::mt19937 rng(7);
    const std::vector<std::string> names = {"A", "B", "C", "D", ""};
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(pick(10));
        if (op < 4 || list.nLumps() == 0) {
            auto lump = list.AddLump();
            clsResourceLump from;
            from.SetName(names[pick(names.size())]);
            if (op < 3) lump->ReplaceWith(from);
        } else if (op < 7) {
            list.GetLump(static_cast<std::int32_t>(pick(list.nLumps())))->SetName(names[pick(names.size())]);
        } else if (op < 9) {
            auto lump = spare.empty() || pick(2) ? list.GetLump(static_cast<std::int32_t>(pick(list.nLumps())))
                                                 : spare[pick(spare.size())];
            list.ReplaceLump(lump, static_cast<std::int32_t>(pick(list.nLumps())));
        } else if (pick(20) == 0) {
            list.Clear();
        } else {
            auto lump = std::make_shared<clsResourceLump>();
            lump->SetName(names[pick(names.size())]);
            spare.push_back(lump);
            list.ReplaceLump(lump, static_cast<std::int32_t>(pick(list.nLumps())));
        }
        if (!spare.empty() && pick(3) == 0) spare[pick(spare.size())]->SetName(names[pick(names.size())]);
        for (const std::string& name : names) {
            std::int32_t expected = -1;
            for (std::int32_t i = 0; i < list.nLumps() && expected == -1; ++i)
                if (list.GetLump(i)->Name() == name) expected = i;
            ASSERT_EQ(list.NumForName(name), expected) << "step " << step << " name '" << name << "'";
        }
    }
}

TEST(clsResourceList, DigestsAreComputedOnceWhenAsked) {
    TempDir dir;
    auto one = Open(dir, "one.wad", WadBuilder().Marker("P_START").Lump("A", Bytes("same")).Lump("E", {}).Lump("Z", Bytes("")).Marker("P_END"));
    auto two = Open(dir, "two.wad", WadBuilder().Marker("P_START").Lump("A", Bytes("same")).Lump("B", Bytes("samf")).Marker("P_END"));
    clsResourceList a, b;
    a.LoadFromWAD(one, false);
    b.LoadFromWAD(two, false);
    auto first = a.GetLump(0);
    EXPECT_EQ(first->GetHash(), b.GetLump(0)->GetHash());
    EXPECT_NE(first->GetHash(), b.GetLump(1)->GetHash());
    EXPECT_EQ(first->Hash, SHA256(Bytes("same")));
    EXPECT_EQ(first->Hash.size(), 64u);

    // Once computed, the digest is kept: the closed file is not read again.
    std::string kept = first->Hash;
    one->WadClose();
    EXPECT_EQ(first->GetHash(), kept);

    clsResourceLump copy;
    copy.ReplaceWith(*b.GetLump(1));
    EXPECT_EQ(copy.Source, two);  // the same object
    EXPECT_EQ(copy.LumpIndex, 2);
    EXPECT_EQ(copy.Name(), "B");
    EXPECT_EQ(copy.Hash, b.GetLump(1)->Hash);
    copy.Clear();
    EXPECT_EQ(copy.Name(), "");
    EXPECT_EQ(copy.Source, nullptr);
    EXPECT_TRUE(copy.Hash.empty());
}

TEST(clsResourceList, EmptyLumpDigestIsTheStandardOne) {
    TempDir dir;
    clsWAD out;
    out.WadNew(dir.File("e.wad"));
    out.LumpAdd("P_START", {});
    out.LumpAdd("X", Bytes("x"));
    out.Update();
    clsResourceLump lump;
    lump.Source = std::make_shared<clsWAD>();
    lump.Source->WadOpen(dir.File("e.wad"));
    lump.LumpIndex = 0;
    EXPECT_EQ(lump.GetHash(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

TEST(clsResourceList, EntriesKeepTheirSourceFileOpen) {
    TempDir dir;
    clsResourceList list;
    {
        auto wad = Open(dir, "in.wad", WadBuilder().Marker("F_START").Lump("FLAT", Bytes("data")).Marker("F_END"));
        list.SetResourceType(FlatType);
        list.LoadFromWAD(wad, false);
    }
    auto lump = list.GetLump(0);
    ASSERT_TRUE(lump->Source->IsOpen());
    EXPECT_EQ(lump->Source->LumpGet(lump->LumpIndex), Bytes("data"));
    EXPECT_THROW(list.GetLump(1), clsError);
}
