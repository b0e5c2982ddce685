/*
 * Tests a list of patches, flats or sprites gathered from WAD files. Most tests build small WADs
 * in a temporary directory, load them into a list and check the entries, marker warnings, compiled
 * output or digests. The kind has to be set before a load, because it decides which markers open
 * and close a block. Entries add up over several loads and share ownership of the file they came
 * from, which is how a digest or the data can be read later. One test uses no files and compares
 * name lookup with a plain scan after thousands of random changes.
 */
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

// Three equal bytes, so the lump is not empty; an empty lump between markers is not collected.
ByteString Data(char c) { return ByteString(3, static_cast<std::uint8_t>(c)); }

}  // namespace

// Loads one small WAD per row and compares the collected names and the marker warnings with the
// row's expectation.
TEST(clsResourceList, GathersBetweenEveryMarkerSpelling) {
    struct Row {
        std::string name;
        ResourceType type;
        WadBuilder wad;
        // Expected names in file order, with duplicates kept.
        std::vector<std::string> collected;
        // What the load warns of the markers: a block left open, an end that closes nothing.
        std::vector<std::string> warnings;
    };
    // Either spelling of a kind's end marker closes either spelling of its start, and another
    // kind's markers count for nothing: P_END leaves a sprite block open. In the stray end row,
    // P_END comes before any start and gives the first warning, then P_START opens a block, A is
    // collected, and the end of the file gives the second. An end that follows an already closed
    // block gives no warning. The name with a NUL in it needs the s suffix, since a plain literal
    // would stop at "wall"; the NUL comes back as a space.
    std::vector<Row> rows = {
        {"double markers", PatchType, WadBuilder().marker("PP_START").lump("A", Data('a')).lump("B", Data('b')).marker("PP_END"), {"A", "B"}, {}},
        {"single markers, sub-markers skipped", PatchType,
         WadBuilder().marker("P_START").marker("P1_START").lump("A", Data('a')).marker("P1_END").marker("P_END").lump("X", Data('x')),
         {"A"}, {}},
        {"P_START closed by PP_END", PatchType,
         WadBuilder().marker("P_START").lump("A", Data('a')).marker("PP_END").lump("B", Data('b')), {"A"}, {}},
        {"PP_START closed by P_END", PatchType,
         WadBuilder().marker("PP_START").lump("A", Data('a')).marker("P_END").lump("B", Data('b')), {"A"}, {}},
        {"a start inside a block goes on with it", FlatType,
         WadBuilder().marker("F_START").lump("F0", Data('0')).marker("FF_START").lump("F1", Data('1'))
             .marker("FF_START").lump("F2", Data('2')).marker("F_END"),
         {"F0", "F1", "F2"}, {}},
        {"every block, in file order (WADs joined end to end)", PatchType,
         WadBuilder().marker("P_START").lump("A", Data('1')).lump("B", Data('b')).marker("P_END").lump("X", Data('x'))
             .marker("PP_START").lump("A", Data('2')).marker("PP_END"),
         {"A", "B", "A"}, {}},
        {"F_START alone", FlatType, WadBuilder().marker("F_START").lump("F1", Data('1')).marker("FF_END"), {"F1"}, {}},
        {"S_START without end runs to the end of the file", SpriteType,
         WadBuilder().lump("X", Data('x')).marker("S_START").lump("S1", Data('1')).marker("P_END").lump("S2", Data('2')),
         {"S1", "S2"}, {"in.wad has S_START but no S_END after it: its sprites run to the end of the file."}},
        {"SS markers", SpriteType, WadBuilder().marker("SS_START").lump("S1", Data('1')).marker("SS_END"), {"S1"}, {}},
        {"empty lump between markers", PatchType,
         WadBuilder().marker("PP_START").marker("EMPTY").lump("A", Data('a')).marker("PP_END"), {"A"}, {}},
        {"duplicates in one file both kept", PatchType,
         WadBuilder().marker("P_START").lump("A", Data('1')).lump("A", Data('2')).marker("P_END"), {"A", "A"}, {}},
        {"lower-case stored marker is not found", PatchType,
         WadBuilder().marker("p_start").lump("A", Data('a')).marker("p_end"), {}, {}},
        {"name kept as stored, trimmed", PatchType,
         WadBuilder().marker("P_START").lump("wall\0x"s, Data('w')).marker("P_END"), {"wall x"}, {}},
        {"no markers", FlatType, WadBuilder().lump("A", Data('a')), {}, {}},
        {"the first of two open starts is named", FlatType,
         WadBuilder().marker("FF_START").lump("F1", Data('1')).marker("F_START").lump("F2", Data('2')), {"F1", "F2"},
         {"in.wad has FF_START but no FF_END after it: its flats run to the end of the file."}},
        {"end without start", PatchType, WadBuilder().lump("A", Data('a')).marker("PP_END"), {},
         {"in.wad has PP_END without a start marker before it: the marker closes nothing."}},
        {"stray end, then a block left open", PatchType, WadBuilder().marker("P_END").marker("P_START").lump("A", Data('a')),
         {"A"},
         {"in.wad has P_END without a start marker before it: the marker closes nothing.",
          "in.wad has P_START but no P_END after it: its patches run to the end of the file."}},
        {"a second end after a block", PatchType,
         WadBuilder().marker("P_START").lump("A", Data('a')).marker("P_END").marker("PP_END"), {"A"}, {}},
        {"another kind's markers", SpriteType, WadBuilder().marker("P_START").lump("A", Data('a')), {}, {}},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh list for each row, because a load appends to what the list already holds.
        clsResourceList list;
        list.SetResourceType(row.type);
        // Every row uses the file name in.wad, which the expected warnings quote.
        list.LoadFromWAD(Open(dir, "in.wad", row.wad), false);
        EXPECT_EQ(Names(list), row.collected);
        EXPECT_EQ(list.MarkerWarnings(), row.warnings);
        for (std::int32_t i = 0; i < list.nLumps(); ++i) {
            EXPECT_FALSE(list.GetLump(i)->IWAD);
            EXPECT_TRUE(list.GetLump(i)->Hash.empty());  // digests only when asked
        }
    }
}

// Entries accumulate over loads while warnings are replaced: the clean second file leaves no
// warnings, yet S1 from the first is still listed.
TEST(clsResourceList, EachLoadWarnsOfItsOwnFile) {
    TempDir dir;
    clsResourceList list;
    list.SetResourceType(SpriteType);
    list.LoadFromWAD(Open(dir, "b.wad", WadBuilder().marker("S_START").lump("S1", Data('1'))), false);
    EXPECT_EQ(list.MarkerWarnings(),
              std::vector<std::string>{"b.wad has S_START but no S_END after it: its sprites run to the end of the file."});
    list.LoadFromWAD(Open(dir, "c.wad", WadBuilder().marker("S_START").lump("S2", Data('2')).marker("S_END")), false);
    EXPECT_TRUE(list.MarkerWarnings().empty());
    EXPECT_EQ(Names(list), (std::vector<std::string>{"S1", "S2"}));
}

// A new list starts out as patches. StartMarker and EndMarker give the double-letter spelling, the
// Alt versions the single-letter one.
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
    // Follows the sprite checks on purpose: the SS_START seen below is left over from that kind,
    // while the word for the kind becomes empty.
    list.SetResourceType(static_cast<ResourceType>(7));
    EXPECT_EQ(list.TypeName(true), "");
    EXPECT_EQ(list.StartMarker(), "SS_START");  // markers stay for an unknown kind
}

// Entries loaded as IWAD are left out of the compiled block but still appear in PNAMES, so one
// lump is written while four names are listed.
TEST(clsResourceList, CompileWritesPwadLumpsAndPnamesNamesAll) {
    TempDir dir;
    auto iwad = Open(dir, "iwad.wad", WadBuilder("IWAD").marker("P_START").lump("I1", Data('1')).lump("I2", Data('2'))
                                            .lump("I3", Data('3')).marker("P_END"));
    auto pwad = Open(dir, "pwad.wad", WadBuilder().marker("PP_START").lump("new", "PWADDATA").marker("PP_END"));
    clsResourceList list;
    // False for an empty list and for one with IWAD entries alone; a single entry from another
    // file turns it true.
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
    // The lump name appears in upper case here, while PNAMES below keeps "new" as stored. A single
    // PNAMES also shows that the flats list added none.
    EXPECT_EQ(Names(out), (std::vector<std::string>{"PP_START", "NEW", "PP_END", "PNAMES"}));
    EXPECT_EQ(out.LumpGet(1), textBytes("PWADDATA"));
    ByteString pnames = out.LumpGet(3);
    // A 4-byte count plus four names of 8 bytes: 4 + 4 * 8 = 36. The assertion stops the test here
    // on a wrong size, before the reads below could run past the end.
    ASSERT_EQ(pnames.size(), 36u);
    EXPECT_EQ(GetS32(pnames, 0), 4);
    // Names are padded with zeros to 8 bytes; the s suffix keeps those zeros in the expected
    // string.
    EXPECT_EQ(std::string(pnames.begin() + 4, pnames.end()), "I1\0\0\0\0\0\0I2\0\0\0\0\0\0I3\0\0\0\0\0\0new\0\0\0\0\0"s);
}

// Case matters and the lowest index wins: DOOR2 sits at 1 and 2 and gives 1, door2 gives 0, and
// Door2 matches neither and gives -1.
TEST(clsResourceList, NumForNameIsExactAndFindsTheFirst) {
    TempDir dir;
    auto wad = Open(dir, "in.wad", WadBuilder().marker("P_START").lump("door2", Data('a')).lump("DOOR2", Data('b'))
                                       .lump("DOOR2", Data('c')).marker("P_END"));
    clsResourceList list;
    list.LoadFromWAD(wad, false);
    EXPECT_EQ(list.NumForName("DOOR2"), 1);
    EXPECT_EQ(list.NumForName("door2"), 0);
    EXPECT_EQ(list.NumForName("Door2"), -1);
}

// Every way the list or its entries change, checked against a plain scan.
TEST(clsResourceList, HashedLookupStaysExactUnderEveryChange) {
    clsResourceList list;
    // Lumps held outside the list as well, so they can be renamed after being handed to it.
    std::vector<std::shared_ptr<clsResourceLump>> spare;
    // The fixed seed repeats the same steps on each run with a given standard library, so a
    // reported step number can be reproduced.
    std::mt19937 rng(7);
    // So few names that duplicates are frequent, which tests that the first match is the one
    // found.
    const std::vector<std::string> names = {"A", "B", "C", "D", ""};
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap round to a huge bound; the callers
    // check for an empty list or spare first.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 3000; ++step) {
        int op = static_cast<int>(pick(10));
        // An empty list always takes this branch, so the picks of an index further down have at
        // least one entry to choose from.
        if (op < 4 || list.nLumps() == 0) {
            auto lump = list.AddLump();
            clsResourceLump from;
            from.SetName(names[pick(names.size())]);
            // Otherwise the entry stays as AddLump made it, so lookup also meets entries that were
            // never filled in.
            if (op < 3) lump->ReplaceWith(from);
        } else if (op < 7) {
            list.GetLump(static_cast<std::int32_t>(pick(list.nLumps())))->SetName(names[pick(names.size())]);
        } else if (op < 9) {
            // The lump may already be in the list, so it can be put at a second index or over
            // itself.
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
        // The spare may or may not be in the list by now; renaming it must not upset the lookup in
        // either case.
        if (!spare.empty() && pick(3) == 0) spare[pick(spare.size())]->SetName(names[pick(names.size())]);
        for (const std::string& name : names) {
            // The reference answer: the loop stops at the first entry with the name, or leaves -1.
            std::int32_t expected = -1;
            for (std::int32_t i = 0; i < list.nLumps() && expected == -1; ++i)
                if (list.GetLump(i)->Name() == name) expected = i;
            ASSERT_EQ(list.NumForName(name), expected) << "step " << step << " name '" << name << "'";
        }
    }
}

// GetHash fills the Hash field on first use, so the field can be compared directly after the
// calls.
TEST(clsResourceList, DigestsAreComputedOnceWhenAsked) {
    TempDir dir;
    auto one = Open(dir, "one.wad", WadBuilder().marker("P_START").lump("A", "same").lump("E", ByteString{}).lump("Z", "").marker("P_END"));
    auto two = Open(dir, "two.wad", WadBuilder().marker("P_START").lump("A", "same").lump("B", "samf").marker("P_END"));
    clsResourceList a, b;
    a.LoadFromWAD(one, false);
    b.LoadFromWAD(two, false);
    auto first = a.GetLump(0);
    EXPECT_EQ(first->GetHash(), b.GetLump(0)->GetHash());
    EXPECT_NE(first->GetHash(), b.GetLump(1)->GetHash());
    EXPECT_EQ(first->Hash, SHA256(textBytes("same")));
    // SHA-256 gives 32 bytes, written as 64 hex digits.
    EXPECT_EQ(first->Hash.size(), 64u);

    // Once computed, the digest is kept: the closed file is not read again.
    std::string kept = first->Hash;
    one->WadClose();
    EXPECT_EQ(first->GetHash(), kept);

    clsResourceLump copy;
    copy.ReplaceWith(*b.GetLump(1));
    EXPECT_EQ(copy.Source, two);  // the same object
    // The index within the file, not the list: P_START is 0, A is 1 and B is 2, though B is entry
    // 1 of the list.
    EXPECT_EQ(copy.LumpIndex, 2);
    EXPECT_EQ(copy.Name(), "B");
    // The GetHash call above already filled this digest, so the comparison is not between two
    // empty strings.
    EXPECT_EQ(copy.Hash, b.GetLump(1)->Hash);
    copy.Clear();
    EXPECT_EQ(copy.Name(), "");
    EXPECT_EQ(copy.Source, nullptr);
    EXPECT_TRUE(copy.Hash.empty());
}

// The entry is built by hand and points at the empty P_START lump, since a load would not collect
// it.
TEST(clsResourceList, EmptyLumpDigestIsTheStandardOne) {
    TempDir dir;
    clsWAD out;
    out.WadNew(dir.File("e.wad"));
    out.LumpAdd("P_START", {});
    out.LumpAdd("X", textBytes("x"));
    // Has to come before the file is opened a second time below, so that the lumps are there to
    // read.
    out.Update();
    clsResourceLump lump;
    lump.Source = std::make_shared<clsWAD>();
    lump.Source->WadOpen(dir.File("e.wad"));
    lump.LumpIndex = 0;
    EXPECT_EQ(lump.GetHash(), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

// The local pointer to the WAD ends with the inner block, leaving the entry's Source to keep the
// file open and readable.
TEST(clsResourceList, EntriesKeepTheirSourceFileOpen) {
    TempDir dir;
    clsResourceList list;
    {
        auto wad = Open(dir, "in.wad", WadBuilder().marker("F_START").lump("FLAT", "data").marker("F_END"));
        list.SetResourceType(FlatType);
        list.LoadFromWAD(wad, false);
    }
    auto lump = list.GetLump(0);
    ASSERT_TRUE(lump->Source->IsOpen());
    EXPECT_EQ(lump->Source->LumpGet(lump->LumpIndex), textBytes("data"));
    // The list holds one entry, so index 1 is the first one out of range.
    EXPECT_THROW(list.GetLump(1), clsError);
}
