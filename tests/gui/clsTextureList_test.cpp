/*
 * Checks how clsTextureList turns the PNAMES and TEXTURE1 lumps of a WAD into clsTexture objects
 * and writes them back. Some tests build a small WAD in a temporary folder and load it; others
 * fill a list directly through Make. A patch carries both a name and a number: loading sets the
 * number, RemapPatchNames then fills in the name from the loaded table, and RemapPatchIndices goes
 * the other way, from name to position in a patch list. The last tests cover which texture lumps
 * of an IWAD still fit a new patch name table.
 */
#include "clsError.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modUtil.h"
#include "wadfixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fixture;
using namespace std::string_literals;

namespace {

// One texture, built in memory with named patches.
std::shared_ptr<clsTexture> Make(clsTextureList& list, const std::string& name, std::int16_t w, std::int16_t h,
                                 std::vector<std::tuple<std::string, std::int16_t, std::int16_t, std::int16_t>> patches) {
    // The list keeps the texture it hands out, so the fields set below are seen by the list's own
    // look-ups, such as NumForName.
    auto t = list.AddTexture();
    // The name goes in as given, without padding. A caller that wants to compare with a texture
    // read from a file must pass the trailing zeros itself.
    t->SetName(name);
    t->Width = w;
    t->Height = h;
    for (auto& [patchName, x, y, index] : patches) {
        auto p = t->AddPatch();
        p->PatchName = patchName;
        p->XOffset = x;
        p->YOffset = y;
        p->PatchIndex = index;
    }
    return t;
}

}  // namespace

TEST(clsTextureList, LoadsTexture1WithPatchNames) {
    TempDir dir;
    // Each placement is x offset, y offset and number into PNAMES, so door3 uses number 1 (DOOR9)
    // first and number 0 (w94_1) second.
    auto wad = Open(dir, "t.wad",
                    WadBuilder()
                        .lump("PNAMES", pnamesLump({"w94_1", "DOOR9"}))
                        .lump("TEXTURE1", textureLump({{"door3", 64, 72, {{0, 0, 1}, {-8, 16, 0}}}, {"BIGWALL", 128, 128, {}}}))
                        .lump("TEXTURE2", textureLump({{"OTHER", 8, 8, {{0, 0, 0}}}})));
    clsTextureList list;
    list.LoadFromWAD(*wad, true);
    ASSERT_EQ(list.nPatchNames(), 2);
    // Patch names come out in upper case although the lump holds "w94_1"; the texture name below
    // keeps its stored case.
    EXPECT_EQ(list.GetPatchName(0), "W94_1");
    ASSERT_EQ(list.nTextures(), 2);  // TEXTURE2 ignored
    auto door = list.GetTexture(0);
    EXPECT_EQ(door->Name(), "door3\0\0\0"s);  // the whole field, as stored
    EXPECT_EQ(door->Width, 64);
    EXPECT_EQ(door->Height, 72);
    EXPECT_EQ(door->SourceName, wad->WadName());
    EXPECT_TRUE(door->IWAD);
    ASSERT_EQ(door->nPatches(), 2);
    EXPECT_EQ(door->GetPatch(1)->XOffset, -8);
    EXPECT_EQ(door->GetPatch(1)->YOffset, 16);
    EXPECT_EQ(door->GetPatch(1)->PatchName, "");  // until RemapPatchNames
    list.RemapPatchNames();
    EXPECT_EQ(door->GetPatch(0)->PatchName, "DOOR9");
    EXPECT_EQ(door->GetPatch(1)->PatchName, "W94_1");
    // The look-up compares all eight characters, so the padded name is found and the bare "door3"
    // is not.
    EXPECT_EQ(list.NumForName("door3\0\0\0"s), 0);
    EXPECT_EQ(list.NumForName("door3"), -1);
    EXPECT_EQ(list.NumForName("BIGWALL\0"s), 1);
}

TEST(clsTextureList, FilesWithoutTheLumpsContributeNothing) {
    TempDir dir;
    clsTextureList list;
    // Without PNAMES the patch numbers have no table to refer to, and TEXTURE1 is not taken in at
    // all.
    list.LoadFromWAD(*Open(dir, "no-pnames.wad", WadBuilder().lump("TEXTURE1", textureLump({{"A", 8, 8, {}}}))), false);
    EXPECT_EQ(list.nTextures(), 0);
    list.LoadFromWAD(*Open(dir, "full.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"})).lump("TEXTURE1", textureLump({{"A", 8, 8, {}}}))), false);
    ASSERT_EQ(list.nTextures(), 1);
    // PNAMES without TEXTURE1: names replaced, textures kept.
    list.LoadFromWAD(*Open(dir, "pnames-only.wad", WadBuilder().lump("PNAMES", pnamesLump({"Q", "R"}))), false);
    EXPECT_EQ(list.nTextures(), 1);
    EXPECT_EQ(list.nPatchNames(), 2);
    // A second full load replaces the textures.
    list.LoadFromWAD(*Open(dir, "two.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"}))
                                               .lump("TEXTURE1", textureLump({{"B", 8, 8, {}}, {"C", 8, 8, {}}}))), false);
    ASSERT_EQ(list.nTextures(), 2);
    // Names read from a file are whole eight-byte fields, so the one-letter names need seven
    // zeros. A bare "A" would give -1 even if the texture were still there.
    EXPECT_EQ(list.NumForName("A\0\0\0\0\0\0\0"s), -1);
    EXPECT_EQ(list.NumForName("C\0\0\0\0\0\0\0"s), 1);
    list.Clear();
    EXPECT_EQ(list.nTextures(), 0);
    EXPECT_EQ(list.nPatchNames(), 0);
}

// The description of the model's error LoadFromWAD raises for WAD.
static std::string LoadError(clsTextureList& List, clsWAD& WAD) {
    // A load that succeeds is recorded as a failure and gives an empty string, so the caller's
    // comparison of the message fails as well and the test goes on to its next row.
    try {
        List.LoadFromWAD(WAD, false);
    } catch (const clsError& error) {
        EXPECT_EQ(error.Number, -1);
        EXPECT_EQ(error.Source, "clsTextureList.LoadFromWAD");
        return error.Description;
    }
    ADD_FAILURE() << "no error";
    return std::string();
}

TEST(clsTextureList, ImpossibleCountsAndBadRecordsAreReported) {
    // The lump is 40 bytes: 4 for the count, 4 for the single offset, 22 for the record's fixed
    // part and 10 for its one placement. The edits below rely on these positions.
    ByteString good = textureLump({{"A", 8, 8, {{0, 0, 0}}}});
    ByteString negative = good, huge = good, farOffset = good, cutRecord = good, negativePatches = good;
    PutS32(negative, 0, -1);
    PutS32(huge, 0, 1000000);
    // Byte 4 holds the offset of the first record; 5000 points far behind the 40 bytes.
    PutS32(farOffset, 4, 5000);
    // Three bytes less leave the record's only placement with 7 of its 10 bytes.
    cutRecord.resize(cutRecord.size() - 3);
    // The record starts at byte 8 and its patch count sits 20 bytes in; two 0xff bytes make that
    // signed 16-bit count -1.
    negativePatches[8 + 20] = 0xff, negativePatches[8 + 21] = 0xff;
    ByteString manyNames = pnamesLump({"P"}), negativeNames = pnamesLump({"P"});
    PutS32(manyNames, 0, 99);
    PutS32(negativeNames, 0, -3);

    TempDir dir;
    // A count the lump cannot hold names the lump, the file and both numbers,
    // and leaves the list as it was, its patch names included.
    struct CountRow { std::string name; ByteString pnames, texture1; std::string message; };
    // The limits in the messages follow from the sizes: (40 - 4) / 4 = 9 offsets for TEXTURE1 and
    // (12 - 4) / 8 = 1 name for PNAMES.
    for (const CountRow& row : std::vector<CountRow>{
             {"negative texture count", pnamesLump({"P"}), negative, "TEXTURE1 of @ has a negative count (-1)"},
             {"texture count beyond the lump", pnamesLump({"P"}), huge,
              "TEXTURE1 of @ counts 1000000 textures, but its 40 bytes hold only 9 offsets"},
             {"PNAMES count beyond the lump", manyNames, good, "PNAMES of @ counts 99 names, but its 12 bytes hold only 1"},
             {"negative PNAMES count", negativeNames, good, "PNAMES of @ has a negative count (-3)"}}) {
        SCOPED_TRACE(row.name);
        clsTextureList list;
        // A texture already in the list shows whether a refused load has touched it.
        list.AddTexture()->SetName("KEPT");
        std::string path = dir.Write("c.wad", WadBuilder().lump("PNAMES", row.pnames).lump("TEXTURE1", row.texture1).bytes());
        clsWAD wad;
        wad.WadOpen(path);
        std::string message = row.message;
        // The path is known only once the file is written, so the table holds "@" in its place.
        message.replace(message.find('@'), 1, path);
        EXPECT_EQ(LoadError(list, wad), message);
        ASSERT_EQ(list.nTextures(), 1);
        EXPECT_EQ(list.NumForName("KEPT"), 0);
        // The first two rows have a good PNAMES, so its names must not be kept when TEXTURE1 is
        // refused after it.
        EXPECT_EQ(list.nPatchNames(), 0);
    }
    {
        // Too short for any count: no textures, and the names still load.
        clsTextureList list;
        // One byte cannot hold the four-byte count. This counts as an empty lump and not as an
        // error, unlike a count that is present but impossible.
        list.LoadFromWAD(*Open(dir, "s.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"})).lump("TEXTURE1", textBytes("\x01"))),
                         false);
        EXPECT_EQ(list.nPatchNames(), 1);
        EXPECT_EQ(list.nTextures(), 0);
        // A patch number outside the file's PNAMES names no patch.
        list.LoadFromWAD(*Open(dir, "n.wad", WadBuilder().lump("PNAMES", pnamesLump({})).lump("TEXTURE1", good)), false);
        ASSERT_EQ(list.nTextures(), 1);
        // PNAMES is empty here, so the placement's number 0 already lies outside it.
        list.RemapPatchNames();
        EXPECT_EQ(list.GetTexture(0)->GetPatch(0)->PatchName, "");
    }
    // B's record starts inside A's ten placements.
    ByteString overlapping = textureLump({{"A", 8, 8, std::vector<PatchSpec>(10, PatchSpec{0, 0, 0})}, {"B", 8, 8, {}}});
    // Both records follow a 12-byte header and table, so A starts at 12 and its placements fill
    // bytes 34 to 133. B's offset becomes 42, in the middle of them.
    PutS32(overlapping, 8, GetS32(overlapping, 4) + 30);
    struct RecordRow { std::string name; ByteString lump; std::string texture; };
    for (const auto& [name, lump, texture] : std::vector<RecordRow>{
             {"record offset past the lump", farOffset, "texture 0: "},
             {"record cut short", cutRecord, "texture 0: "},
             {"negative patch count", negativePatches, "texture 0: "},
             {"records overlapping", overlapping, "texture 1: "}}) {
        SCOPED_TRACE(name);
        clsTextureList list;
        list.AddTexture()->SetName("KEPT");
        std::string path = dir.Write("bad.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"})).lump("TEXTURE1", lump).bytes());
        clsWAD wad;
        wad.WadOpen(path);
        const std::string error = LoadError(list, wad);
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix and leaves the rest of the wording free.
        EXPECT_EQ(error.rfind("TEXTURE1 of " + path + ": " + texture, 0), 0u) << error;
        ASSERT_EQ(list.nTextures(), 1);
        EXPECT_EQ(list.NumForName("KEPT"), 0);
    }
}

TEST(clsTextureList, EqualityComparesPlacementsNotNumbers) {
    clsTextureList list;
    auto base = Make(list, "WALL", 64, 128, {{"P1", 0, 0, 3}, {"P2", 32, 0, 4}});
    struct Row { std::string name; std::shared_ptr<clsTexture> other; bool equal; };
    std::vector<Row> rows = {
        {"numbers differ only", Make(list, "WALL", 64, 128, {{"P1", 0, 0, 9}, {"P2", 32, 0, 1}}), true},
        {"width differs", Make(list, "WALL", 65, 128, {{"P1", 0, 0, 3}, {"P2", 32, 0, 4}}), false},
        {"height differs", Make(list, "WALL", 64, 64, {{"P1", 0, 0, 3}, {"P2", 32, 0, 4}}), false},
        {"patch count differs", Make(list, "WALL", 64, 128, {{"P1", 0, 0, 3}}), false},
        {"patch offset differs", Make(list, "WALL", 64, 128, {{"P1", 0, 1, 3}, {"P2", 32, 0, 4}}), false},
        {"patch name case differs", Make(list, "WALL", 64, 128, {{"p1", 0, 0, 3}, {"P2", 32, 0, 4}}), false},
        {"name differs", Make(list, "WALL2", 64, 128, {{"P1", 0, 0, 3}, {"P2", 32, 0, 4}}), false},
    };
    // The base texture is compared with each row; the first row alone differs in nothing but patch
    // numbers and must be equal.
    for (const Row& row : rows) EXPECT_EQ(base->IsEqual(*row.other), row.equal) << row.name;
}

TEST(clsTextureList, ReplaceWithSharesPatchesAndRemapReachesThem) {
    clsTextureList fileList, merged;
    auto fromFile = Make(fileList, "DOOR", 64, 72, {{"DOORA", 0, 0, 0}, {"GONE", 0, 0, 1}});
    fromFile->SourceName = "b.wad";
    auto copy = merged.AddTexture();
    copy->ReplaceWith(*fromFile);
    // The pointers themselves are equal: ReplaceWith shares the patch objects and does not copy
    // them. A change made through one texture shows in the other.
    EXPECT_EQ(copy->GetPatch(0), fromFile->GetPatch(0));
    EXPECT_EQ(copy->SourceName, "b.wad");
    EXPECT_EQ(merged.NumForName("DOOR"), 0);
    EXPECT_TRUE(merged.PWADTextures());

    clsResourceList patches;
    patches.AddLump()->SetName("X");
    patches.AddLump()->SetName("DOORA");
    // Each patch gets the position of its name in the given list, here DOORA at 1. Only merged is
    // remapped, yet fromFile shows the new numbers because the patches are shared.
    merged.RemapPatchIndices(patches);
    EXPECT_EQ(fromFile->GetPatch(0)->PatchIndex, 1);
    EXPECT_EQ(fromFile->GetPatch(1)->PatchIndex, -1);  // not in the merged patch list

    copy->SetName("DOOR2");  // a rename reaches the list's look-up
    EXPECT_EQ(merged.NumForName("DOOR"), -1);
    EXPECT_EQ(merged.NumForName("DOOR2"), 0);

    copy->IWAD = true;
    EXPECT_FALSE(merged.PWADTextures());
    // Clear puts back the default size of 64 by 128, drops the name and the patches, and leaves
    // SourceName alone.
    copy->Clear();
    EXPECT_EQ(copy->Width, 64);
    EXPECT_EQ(copy->Height, 128);
    EXPECT_EQ(copy->nPatches(), 0);
    EXPECT_EQ(copy->Name(), "");
    EXPECT_EQ(copy->SourceName, "b.wad");
}

TEST(clsTextureList, SaveToWadBuildsTexture1ThatReadsBack) {
    TempDir dir;
    clsTextureList list;
    // This name is padded because the texture is compared with its read-back copy below, and
    // IsEqual looks at the full name.
    Make(list, "door3\0\0\0"s, 64, 72, {{"A", 1, 2, 0}});
    Make(list, "BIG", 128, 64, {{"A", 0, 0, 0}, {"B", -4, 8, -1}});
    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    list.SaveToWAD(out);
    out.LumpAdd("PNAMES", pnamesLump({"A", "B"}));
    out.Update();
    ASSERT_EQ(out.LumpName(0), "TEXTURE1");
    ByteString lump = out.LumpGet(0);
    // 4 bytes of count and 8 of offsets make 12; the first record takes 22 + 10 = 32 and the
    // second 22 + 20 = 42, which gives 86 and puts the second record at 44.
    ASSERT_EQ(lump.size(), 86u);
    EXPECT_EQ(GetS32(lump, 0), 2);
    EXPECT_EQ(GetS32(lump, 4), 12);
    EXPECT_EQ(GetS32(lump, 8), 44);
    // From the second record at 44, skip its 22 fixed bytes and the first placement's 10; the
    // number sits 4 bytes into the next placement, after both offsets.
    EXPECT_EQ(GetS16(lump, 44 + 22 + 10 + 4), -1);  // the unknown patch's number
    EXPECT_EQ(std::string(lump.begin() + 44, lump.begin() + 52), "BIG\0\0\0\0\0"s);

    clsTextureList back;
    back.LoadFromWAD(out, false);
    back.RemapPatchNames();
    ASSERT_EQ(back.nTextures(), 2);
    EXPECT_TRUE(back.GetTexture(0)->IsEqual(*list.GetTexture(0)));
    // The number -1 survives the round trip and names no patch, so "B" comes back empty while its
    // offsets are kept.
    EXPECT_EQ(back.GetTexture(1)->GetPatch(1)->PatchName, "");
    EXPECT_EQ(back.GetTexture(1)->GetPatch(1)->XOffset, -4);
}

TEST(clsTextureList, RemapRefusesPatchNumbersBeyondSixteenBits) {
    clsTextureList list;
    Make(list, "T", 8, 8, {{"LAST", 0, 0, 0}});
    clsResourceList patches;
    // These take positions 0 to 32767, the last one a signed 16-bit number can hold. LAST lands on
    // 32768 and can't be stored.
    for (int i = 0; i < 32768; ++i) patches.AddLump()->SetName("P" + std::to_string(i));
    patches.AddLump()->SetName("LAST");
    EXPECT_THROW(list.RemapPatchIndices(patches), clsError);
}

TEST(clsTextureList, OffsetsNamingOneRecordReadItOnce) {
    // 40 offsets at one record of 10 placements, then B, then A's record again.
    ByteString records = textureLump({{"A", 8, 8, std::vector<PatchSpec>(10, PatchSpec{1, 2, 0})}, {"B", 4, 4, {{0, 0, 0}}}});
    const std::int32_t a = GetS32(records, 4), b = GetS32(records, 8);
    ByteString lump(4 + 4 * 42, 0);
    PutS32(lump, 0, 42);
    const std::int32_t shift = static_cast<std::int32_t>(lump.size()) - 12;  // the records move behind the longer table
    // The records begin at 12 in the source and at 4 + 4 * 42 = 172 here, so each offset grows by
    // 160: A's becomes 172 and B's 294.
    for (int i = 0; i < 42; ++i) PutS32(lump, 4 + 4 * static_cast<std::size_t>(i), (i == 40 ? b : a) + shift);
    lump.insert(lump.end(), records.begin() + 12, records.end());
    TempDir dir;
    clsTextureList list;
    list.LoadFromWAD(*Open(dir, "s.wad", WadBuilder().lump("PNAMES", pnamesLump({"P"})).lump("TEXTURE1", lump)), false);
    // 42 offsets give two textures, in the order in which their records are first named.
    ASSERT_EQ(list.nTextures(), 2);
    EXPECT_EQ(TrimNulls(list.GetTexture(0)->Name()), "A");
    EXPECT_EQ(list.GetTexture(0)->nPatches(), 10);
    EXPECT_EQ(list.GetTexture(0)->GetPatch(9)->YOffset, 2);
    EXPECT_EQ(TrimNulls(list.GetTexture(1)->Name()), "B");
}

TEST(clsTextureList, ResolvesComparesPatchNamesAsAPortLooksThemUp) {
    clsTextureList list;
    auto t = Make(list, "T", 8, 8, {{"WALL1", 0, 0, 0}, {"", 0, 0, 5}});
    // Trimmed and upper-cased; a number outside both tables names nothing either way.
    EXPECT_TRUE(clsTextureList::Resolves(*t, {"wall1\0\0\0"s}));
    // Number 0 names WALL2 here, while the texture expects WALL1.
    EXPECT_FALSE(clsTextureList::Resolves(*t, {"WALL2"}));
    EXPECT_FALSE(clsTextureList::Resolves(*t, {"WALL1", "X", "X", "X", "X", "X"}));  // 5 now names X
    // With an empty table number 0 names nothing, and WALL1 is not resolved.
    EXPECT_FALSE(list.AllResolve({}));
}

TEST(clsTextureList, TheIwadsTextureLumpsAreCarriedOnlyWhereTheNewPnamesBreaksThem) {
    TempDir dir;
    auto iwad = Open(dir, "iwad.wad",
                     WadBuilder("IWAD")
                         .lump("PNAMES", pnamesLump({"WALL1", "WALL2"}))
                         .lump("TEXTURE1", textureLump({{"TEX1", 8, 8, {{0, 0, 0}}}, {"SHARED", 8, 8, {{0, 0, 0}}}}))
                         .lump("TEXTURE2", textureLump({{"TEX2", 8, 8, {{0, 0, 1}}}, {"SHARED", 8, 8, {{0, 0, 1}}}})));
    {
        // The IWAD's own order (and more names after it): both lumps serve as they are.
        std::vector<std::string> table{"WALL1", "WALL2", "NEW"};
        // Numbers 0 and 1 still mean WALL1 and WALL2, so neither lump is carried and the table is
        // not extended.
        auto carried = clsTextureList::CarryIWADTextures(*iwad, table, nullptr);
        EXPECT_EQ(carried.Texture1, nullptr);
        EXPECT_EQ(carried.Texture2, nullptr);
        EXPECT_EQ(table.size(), 3u);
    }
    {
        // WALL2 first: TEXTURE1 comes again numbered against the table, and TEXTURE2
        // without SHARED, which TEXTURE1 defines and a port never looks up there.
        std::vector<std::string> table{"WALL2", "NEW"};
        auto carried = clsTextureList::CarryIWADTextures(*iwad, table, nullptr);
        ASSERT_NE(carried.Texture1, nullptr);
        ASSERT_NE(carried.Texture2, nullptr);
        // WALL1 was not in the table and is appended at position 2. The call changes the caller's
        // table, so PNAMES has to be written after it.
        EXPECT_EQ(table, (std::vector<std::string>{"WALL2", "NEW", "WALL1"}));
        EXPECT_EQ(carried.Texture1->GetTexture(0)->GetPatch(0)->PatchIndex, 2);
        ASSERT_EQ(carried.Texture2->nTextures(), 1);
        EXPECT_EQ(TrimNulls(carried.Texture2->GetTexture(0)->Name()), "TEX2");
        // TEX2 used number 1 for WALL2, which stands at 0 in the new table.
        EXPECT_EQ(carried.Texture2->GetTexture(0)->GetPatch(0)->PatchIndex, 0);
    }
    {
        // A destination TEXTURE1 that defines TEX2 and SHARED: the IWAD's TEXTURE1 is
        // not the port's any more, and nothing of its TEXTURE2 is looked at.
        clsTextureList written;
        Make(written, PadNulls("TEX2"), 8, 8, {{"NEW", 0, 0, 1}});
        // The lower-case name still hides the IWAD's SHARED, so the match ignores case.
        Make(written, PadNulls("shared"), 8, 8, {{"NEW", 0, 0, 1}});
        std::vector<std::string> table{"WALL2", "NEW"};
        auto carried = clsTextureList::CarryIWADTextures(*iwad, table, &written);
        EXPECT_EQ(carried.Texture1, nullptr);
        EXPECT_EQ(carried.Texture2, nullptr);
        EXPECT_EQ(table.size(), 2u);
    }
}
