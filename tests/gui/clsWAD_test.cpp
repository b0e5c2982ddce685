/*
 * Checks clsWAD against real files in a temporary folder: opening and refusing, reading lumps,
 * building a file lump by lump, and reporting failures. Writing tests follow one path: WadNew,
 * then LumpAdd, LumpInsert, LumpReplace or LumpCopy, then Update to write header and directory,
 * then WadClose, after which the bytes are read back. Lump data starts at byte 12, directory
 * entries take 16 bytes each, and the expected offsets follow from that. Later tests change an
 * input behind the object's back and require an error instead of wrong data.
 */
#include "clsError.h"
#include "clsWAD.h"
#include "modSHA256.h"
#include "modUtil.h"
#include "wadfixture.h"

#include "expectthrow.h"
#include "filesizelimit.h"

#include "files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

using namespace fixture;
using namespace std::string_literals;

namespace {

// Writes Text at offset At of the file, then puts its access and modification times back.
void RewriteKeepingTimes(const std::string& Path, long At, const char* Text) {
    struct stat was {};
    ASSERT_EQ(::stat(Path.c_str(), &was), 0);
    // Mode "r+b" writes over the existing bytes without emptying the file, so its size stays the
    // same.
    std::FILE* raw = std::fopen(Path.c_str(), "r+b");
    ASSERT_NE(raw, nullptr);
    std::fseek(raw, At, SEEK_SET);
    std::fputs(Text, raw);
    std::fclose(raw);
    // Access time comes first and modification time second, as utimensat expects. The change time
    // can't be set this way and moves on, which is what one of the tests below depends on.
    timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
}

// Asks the system for the descriptor's flags and keeps only the access mode, so a test sees how
// the file was really opened.
int AccessMode(std::FILE* file) { return fcntl(fileno(file), F_GETFL) & O_ACCMODE; }

}  // namespace

TEST(modUtil, NameHelpers) {
    EXPECT_EQ(PadNulls("DOOR"), "DOOR\0\0\0\0"s);
    EXPECT_EQ(PadNulls("EIGHTCHR"), "EIGHTCHR");
    EXPECT_EQ(PadNulls(""), std::string(8, '\0'));
    struct Row { std::string field, shown; };
    // Zeros inside the field show as spaces and trailing blanks of either kind are dropped, while
    // a leading space stays.
    for (const Row& row : std::vector<Row>{
             {"AB\0CD\0\0\0"s, "AB CD"}, {"DOOR    ", "DOOR"}, {" LEAD\0\0\0"s, " LEAD"},
             {std::string(8, '\0'), ""}, {"EIGHTCHR", "EIGHTCHR"}})
        EXPECT_EQ(TrimNulls(row.field), row.shown) << row.shown;
    // Only ASCII letters change; the byte 0xe4 passes through whatever the locale is.
    EXPECT_EQ(UpperCase("w94_1\xe4z"), "W94_1\xe4Z");
}

TEST(modUtil, ValReadsTheLeadingNumber) {
    struct Row { const char* text; std::int32_t value; };
    // Reading skips a leading space, takes a sign and stops at the first character that is not a
    // digit, so "1A" gives 1 and "A1" gives 0. A number too large stops at the 32-bit maximum.
    for (const Row& row : std::vector<Row>{{"07", 7}, {"7", 7}, {" 3", 3}, {"-2", -2}, {"+4x", 4}, {"1A", 1},
                                           {"A1", 0}, {"", 0}, {"-", 0}, {"99999999999", 2147483647}})
        EXPECT_EQ(Val(row.text), row.value) << row.text;
}

TEST(clsWAD, NewEmptyFileIsTwelveByteHeader) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    EXPECT_EQ(wad.ID(), "PWAD");
    wad.Update();
    wad.WadClose();
    ByteString expected = textBytes("PWAD");
    // The count is 0 and the directory offset 12, right behind the header, both little-endian.
    expected.insert(expected.end(), {0, 0, 0, 0, 12, 0, 0, 0});
    EXPECT_EQ(readFile(dir.File("out.wad")), expected);
    // Closing clears the identification, the path and the directory.
    EXPECT_EQ(wad.ID(), "");
    EXPECT_EQ(wad.WadName(), "");
    EXPECT_EQ(wad.NumLumps(), 0);
}

TEST(clsWAD, BuildingLumpByLumpLaysOutDataThenDirectory) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    EXPECT_EQ(wad.LumpAdd("p_start", {}), 0);
    EXPECT_EQ(wad.LumpAdd("data", textBytes("HELLO")), 1);
    EXPECT_EQ(wad.LumpAdd("p_end", {}), 2);
    wad.Update();
    EXPECT_EQ(wad.LumpGet(1), textBytes("HELLO"));  // readable while building
    wad.WadClose();

    ByteString file = readFile(dir.File("out.wad"));
    // The header takes 12 bytes, HELLO 5 and the three entries 48. The directory therefore starts
    // at 17 and the file ends at 65.
    ASSERT_EQ(file.size(), 65u);
    EXPECT_EQ(GetS32(file, 4), 3);
    EXPECT_EQ(GetS32(file, 8), 17);
    EXPECT_EQ(StoredNames(file), (std::vector<std::string>{"P_START\0"s, "DATA\0\0\0\0"s, "P_END\0\0\0"s}));
    // An entry is offset, size and name in 4, 4 and 8 bytes. The empty P_START gets offset 12,
    // where the next data goes, and P_END gets 17, just behind HELLO.
    EXPECT_EQ(GetS32(file, 17 + 0), 12);
    EXPECT_EQ(GetS32(file, 17 + 4), 0);
    EXPECT_EQ(GetS32(file, 17 + 16), 12);
    EXPECT_EQ(GetS32(file, 17 + 20), 5);
    EXPECT_EQ(GetS32(file, 17 + 32), 17);
    EXPECT_EQ(GetS32(file, 17 + 36), 0);

    clsWAD back;
    back.WadOpen(dir.File("out.wad"));
    EXPECT_EQ(back.ID(), "PWAD");
    EXPECT_EQ(Names(back), (std::vector<std::string>{"P_START", "DATA", "P_END"}));
    EXPECT_EQ(back.LumpGet(1), textBytes("HELLO"));
    EXPECT_EQ(back.LumpSize(1), 5);
    EXPECT_EQ(back.LumpOffset(1), 12);
    EXPECT_EQ(back.WadName(), dir.File("out.wad"));
}

TEST(clsWAD, NumForNameMatchesStoredFieldsExactly) {
    TempDir dir;
    std::string path = dir.Write("names.wad", WadBuilder()
                                                  .lump("playpal", "a")
                                                  .lump("PLAYPAL ", "b")
                                                  .lump("PLAYPAL", "c")
                                                  .lump("THINGS", "1")
                                                  .lump("THINGS", "2")
                                                  .lump("AB\0CD"s, "3")
                                                  .bytes());
    clsWAD wad;
    wad.WadOpen(path);
    // The name asked for is put in upper case and padded with zeros; the stored fields are
    // compared as they are. The lower-case and the space-padded entries therefore don't match.
    EXPECT_EQ(wad.NumForName("playpal"), 2);  // only PLAYPAL padded with zeros matches
    EXPECT_EQ(wad.NumForName("THINGS"), 4);   // the last of two
    EXPECT_EQ(wad.NumForName("AB"), -1);      // bytes after the first zero still count
    EXPECT_EQ(wad.LumpName(5), "AB CD");
    EXPECT_EQ(wad.LumpName(0), "playpal");    // stored case kept on reading
    EXPECT_EQ(wad.NumForName("MISSING"), -1);
    // Nine characters fit no eight-byte field.
    EXPECT_EQ(wad.NumForName("PLAYPAL12"), -1);
}

TEST(clsWAD, NumForNameFollowsRenamesInsertsAndDeletes) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    wad.LumpAdd("A", textBytes("1"));
    wad.LumpAdd("B", textBytes("2"));
    wad.LumpAdd("A", textBytes("3"));
    EXPECT_EQ(wad.NumForName("a"), 2);
    // The entries are now A, B, C, and the look-up for A has to fall back to the first one.
    wad.SetLumpName(2, "c");
    EXPECT_EQ(wad.LumpName(2), "C");
    EXPECT_EQ(wad.NumForName("A"), 0);
    EXPECT_EQ(wad.NumForName("C"), 2);
    // The entries become C, A, B, C: every position moves up by one and the last C wins.
    wad.LumpInsert(0, "c", textBytes("4"));
    EXPECT_EQ(wad.NumForName("C"), 3);
    EXPECT_EQ(wad.NumForName("A"), 1);
    // With position 3 gone, the C inserted at the front is the one left to find.
    wad.LumpDelete(3);
    EXPECT_EQ(wad.NumForName("C"), 0);
    EXPECT_EQ(Names(wad), (std::vector<std::string>{"C", "A", "B"}));
    wad.LumpAdd("B", textBytes("5"));
    EXPECT_EQ(wad.NumForName("B"), 3);
}

TEST(clsWAD, LumpInsertPlacesEntryOrRefusesOutOfBounds) {
    struct Row { std::int32_t index; std::vector<std::string> names; };
    for (const Row& row : std::vector<Row>{{0, {"NEW", "A", "B"}}, {1, {"A", "NEW", "B"}}}) {
        TempDir dir;
        clsWAD wad;
        wad.WadNew(dir.File("out.wad"));
        wad.LumpAdd("A", textBytes("aa"));
        wad.LumpAdd("B", textBytes("bb"));
        wad.LumpInsert(row.index, "new", textBytes("nnn"));
        EXPECT_EQ(Names(wad), row.names);
        EXPECT_EQ(wad.LumpGet(row.index), textBytes("nnn"));
        // The new data goes behind the existing lumps wherever the entry stands: 12 + 2 + 2 = 16,
        // and the directory moves on by three bytes to 19.
        EXPECT_EQ(wad.LumpOffset(row.index), 16);
        EXPECT_EQ(wad.DirOffset(), 19);
    }
    // With two entries, index 2 would mean appending, which LumpInsert refuses; that is left to
    // LumpAdd.
    for (std::int32_t bad : {2, -1}) {
        TempDir dir;
        clsWAD wad;
        wad.WadNew(dir.File("out.wad"));
        wad.LumpAdd("A", textBytes("aa"));
        wad.LumpAdd("B", textBytes("bb"));
        EXPECT_THROW_ERROR(wad.LumpInsert(bad, "new", textBytes("nnn")), clsError, "clsWAD.LumpInsert", -1,
                    "Cannot insert lump, index out of bounds");
        EXPECT_EQ(Names(wad), (std::vector<std::string>{"A", "B"}));
        // The offset still stands at 16, so the refusal comes before any of the data is counted
        // in.
        EXPECT_EQ(wad.DirOffset(), 16);
    }
}

TEST(clsWAD, LumpReplaceAppendsNewDataAndKeepsOld) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    wad.LumpAdd("TEN", textBytes("0123456789"));
    wad.LumpAdd("NEXT", textBytes("x"));
    // The directory offset is 12 + 10 + 1 = 23. The replacement goes there, although its four
    // bytes would fit into the old ten.
    std::int32_t before = wad.DirOffset();
    wad.LumpReplace(0, textBytes("abcd"));
    EXPECT_EQ(wad.DirOffset(), before + 4);
    EXPECT_EQ(wad.LumpOffset(0), before);
    EXPECT_EQ(wad.LumpSize(0), 4);
    EXPECT_EQ(wad.LumpName(0), "TEN");
    EXPECT_EQ(wad.LumpGet(0), textBytes("abcd"));
    wad.Update();
    wad.WadClose();
    ByteString file = readFile(dir.File("out.wad"));
    // The old ten bytes stay in the file, with no entry pointing at them.
    EXPECT_EQ(ByteString(file.begin() + 12, file.begin() + 22), textBytes("0123456789"));
}

TEST(clsWAD, LumpDeleteShiftsLaterEntries) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    for (const char* name : {"A", "B", "C"}) wad.LumpAdd(name, textBytes(name));
    wad.LumpDelete(1);
    EXPECT_EQ(Names(wad), (std::vector<std::string>{"A", "C"}));
    // C keeps its own data after moving down to position 1, so offset and size move together with
    // the name.
    EXPECT_EQ(wad.LumpGet(1), textBytes("C"));
    wad.LumpDelete(0);
    wad.LumpDelete(0);
    EXPECT_EQ(wad.NumLumps(), 0);
    EXPECT_EQ(wad.NumForName("A"), -1);
}

TEST(clsWAD, UpdateRewritesHeaderAndDirectoryAtCurrentOffset) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    wad.LumpAdd("ONE", textBytes("1"));
    wad.Update();
    // The first Update put the directory at 13. New data starts at that same offset and overwrites
    // it, so a second Update is needed before the file is whole again.
    wad.LumpAdd("TWO", textBytes("22"));
    wad.SetID("IWAD");
    wad.Update();
    wad.WadClose();
    ByteString file = readFile(dir.File("out.wad"));
    EXPECT_EQ(ByteString(file.begin(), file.begin() + 4), textBytes("IWAD"));
    EXPECT_EQ(GetS32(file, 4), 2);
    // 12 + 1 + 2 = 15; two entries of 16 bytes follow and end the file at 47.
    EXPECT_EQ(GetS32(file, 8), 15);
    EXPECT_EQ(file.size(), 15u + 32u);
}

TEST(clsWAD, SetIDAcceptsOnlyTheTwoIdentifications) {
    TempDir dir;
    clsWAD wad;
    wad.WadNew(dir.File("out.wad"));
    wad.SetID("IWAD");
    for (const char* bad : {"iwad", "XWAD", "PWAD "})
        EXPECT_THROW_ERROR(wad.SetID(bad), clsError, "clsWAD.ID", -1, "Invalid ID, only IWAD or PWAD supported");
    // A refused value leaves the earlier one in place.
    EXPECT_EQ(wad.ID(), "IWAD");
}

TEST(clsWAD, WadOpenOfMissingPathKeepsEarlierFileOpen) {
    TempDir dir;
    std::string path = dir.Write("a.wad", WadBuilder().lump("A", "x").bytes());
    clsWAD wad;
    wad.WadOpen(path);
    // The path is checked before the open file is let go, so this failure costs the caller
    // nothing. A file that is opened and then found malformed is handled differently, as the next
    // test shows.
    EXPECT_THROW_ERROR(wad.WadOpen(dir.File("missing.wad")), clsError, "clsWAD.WadOpen", -1, "File does not exist");
    EXPECT_THROW_ERROR(wad.WadOpen(dir.File("")), clsError, "clsWAD.WadOpen", -1, "File does not exist");  // a folder
    EXPECT_TRUE(wad.IsOpen());
    EXPECT_EQ(wad.WadName(), path);
    EXPECT_EQ(wad.LumpGet(0), textBytes("x"));
}

TEST(clsWAD, WadOpenRejectsWhatIsNotAWad) {
    ByteString good = WadBuilder().lump("A", textBytes("abcd")).lump("B", textBytes("ef")).bytes();
    // The header takes 12 bytes, the data 6 and the two entries 32, so the directory starts at 18.
    ASSERT_EQ(good.size(), 50u);
    struct Row { std::string name; ByteString bytes; std::string message; };
    std::vector<Row> rows;
    const std::string notAWad = "File is not a valid WAD file.";
    rows.push_back({"lower-case id", WadBuilder("pwad").lump("A", textBytes("x")).bytes(), notAWad});
    rows.push_back({"shorter than a header", textBytes("PWA"), notAWad});
    rows.push_back({"empty file", {}, notAWad});
    ByteString negativeCount = good;
    PutS32(negativeCount, 4, -1);
    rows.push_back({"negative lump count", negativeCount, "File has a negative lump count (-1)."});
    ByteString hugeCount = good;
    PutS32(hugeCount, 4, 0x7fffffff);
    // The limit is the whole file size divided by the entry size, 50 / 16 = 3, with the header not
    // taken off.
    rows.push_back({"count the file cannot hold", hugeCount,
                    "File claims 2147483647 lumps, but its 50 bytes hold at most 3 directory entries."});
    ByteString negativeSize = good;
    // Skips A's 16-byte entry and B's 4-byte offset to reach B's size.
    PutS32(negativeSize, GetS32(good, 8) + 16 + 4, -5);
    rows.push_back({"negative lump size", negativeSize, "File has lump B of a negative size (-5)."});
    ByteString hugeSize = good;
    // Here 4 bytes into the directory is A's size; 1 << 30 is the 1073741824 of the message.
    PutS32(hugeSize, GetS32(good, 8) + 4, 1 << 30);
    rows.push_back({"lump larger than the file", hugeSize,
                    "File has lump A of 1073741824 bytes, larger than the file (50 bytes)."});

    TempDir dir;
    std::string other = dir.Write("other.wad", good);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clsWAD wad;
        wad.WadOpen(other);
        // By the time the content is refused the earlier file has been closed, so the object ends
        // up closed and empty and does not fall back to it.
        EXPECT_THROW_ERROR(wad.WadOpen(dir.Write("bad.wad", row.bytes)), clsError, "clsWAD.WadOpen", -1, row.message);
        EXPECT_FALSE(wad.IsOpen());
        EXPECT_EQ(wad.NumLumps(), 0);
        EXPECT_EQ(wad.ID(), "");
        EXPECT_EQ(wad.WadName(), "");
    }
}

TEST(clsWAD, ZeroLumpWadOpens) {
    TempDir dir;
    clsWAD wad;
    wad.WadOpen(dir.Write("empty.wad", WadBuilder("IWAD").bytes()));
    EXPECT_EQ(wad.NumLumps(), 0);
    EXPECT_EQ(wad.ID(), "IWAD");
}

TEST(clsWAD, ReadsPastTheEndOfTheFileGiveZeros) {
    TempDir dir;
    // Directory placed in front of the data so that the cut falls in the last lump.
    ByteString file = testwad::wadHeader("PWAD", 2, 12);
    // Two entries behind the 12-byte header put the data at 44. SHORT takes bytes 44 to 46 and CUT
    // claims 47 to 52.
    testwad::appendU32(file, 44), testwad::appendU32(file, 3), testwad::appendName(file, "SHORT");
    testwad::appendU32(file, 47), testwad::appendU32(file, 6), testwad::appendName(file, "CUT");
    ByteString data = textBytes("abcXY");  // the file ends one byte early
    file.insert(file.end(), data.begin(), data.end());
    clsWAD wad;
    wad.WadOpen(dir.Write("cut.wad", file));
    EXPECT_EQ(wad.LumpGet(0), textBytes("abc"));
    // The file ends at 49, so CUT has two real bytes and the other four of its six read as zeros.
    EXPECT_EQ(wad.LumpGet(1), (ByteString{'X', 'Y', 0, 0, 0, 0}));

    // A directory that runs past the end: the missing entries read as zeros.
    ByteString cutDir = WadBuilder().lump("A", filled(40, 'x')).lump("B", "z").bytes();
    // The file shrinks from 85 to 65 bytes. That removes B's whole entry and the last four bytes
    // of A's name, which were zeros anyway, so A still reads correctly.
    cutDir.resize(cutDir.size() - 20);
    wad.WadOpen(dir.Write("cutdir.wad", cutDir));
    ASSERT_EQ(wad.NumLumps(), 2);
    EXPECT_EQ(wad.LumpName(0), "A");
    EXPECT_EQ(wad.LumpGet(0), filled(40, 'x'));
    EXPECT_EQ(wad.LumpSize(1), 0);
    EXPECT_EQ(wad.LumpName(1), "");
}

// LumpCopy writes what LumpAdd of LumpGet writes, in every layout an input's
// directory may have: lumps the stream buffers and ones larger than its buffer,
// empty ones, ones reaching past either end of the file, a file being written.
TEST(clsWAD, LumpCopyWritesWhatLumpAddOfLumpGetWrites) {
    TempDir dir;
    ByteString big(3 << 20, 0);
    // The second term shifts the pattern from one 4096-byte block to the next, so a block copied
    // to the wrong place would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    // The directory in front of the data, so that a lump can run past the end.
    ByteString file = testwad::wadHeader("PWAD", 6, 12);
    const std::uint32_t data = 12 + 6 * 16;
    // With six entries the data starts at 108, and BIG follows the five bytes of SMALL.
    const std::uint32_t end = data + 5 + static_cast<std::uint32_t>(big.size());
    testwad::appendU32(file, data), testwad::appendU32(file, 5), testwad::appendName(file, "SMALL");
    testwad::appendU32(file, data), testwad::appendU32(file, 0), testwad::appendName(file, "EMPTY");
    testwad::appendU32(file, data + 5), testwad::appendU32(file, static_cast<std::uint32_t>(big.size())),
        testwad::appendName(file, "BIG");
    // PAST has three bytes inside the file and seven behind it.
    testwad::appendU32(file, end - 3), testwad::appendU32(file, 10), testwad::appendName(file, "PAST");
    testwad::appendU32(file, static_cast<std::uint32_t>(-4)), testwad::appendU32(file, 10),
        testwad::appendName(file, "BEFORE");
    testwad::appendU32(file, end + 100), testwad::appendU32(file, 2), testwad::appendName(file, "OUTSIDE");
    const ByteString small = textBytes("hello");
    file.insert(file.end(), small.begin(), small.end());
    file.insert(file.end(), big.begin(), big.end());
    clsWAD in;
    in.WadOpen(dir.Write("in.wad", file));
    ASSERT_EQ(in.NumLumps(), 6);

    // Each lump twice, between lumps of the destination's own, then two of the
    // destination itself, which is no input: its first, long written out, and
    // its last, still in the stream's buffer.
    auto own = [](const clsWAD& Out, std::int32_t I) { return I == -1 ? 0 : Out.NumLumps() - 1; };
    // Runs the same sequence of additions for either way of adding, so that only the call under
    // test can make the two files differ. Add gets the input's index, or -1 and -2 for a lump of
    // the destination itself.
    auto build = [&](const std::string& Name, const std::function<std::int32_t(clsWAD&, std::int32_t)>& Add) {
        clsWAD out;
        out.WadNew(dir.File(Name));
        std::vector<std::int32_t> positions;
        for (std::int32_t i = 0; i < in.NumLumps(); ++i) {
            positions.push_back(Add(out, i));
            out.LumpAdd("MINE", textBytes("xy"));
            positions.push_back(Add(out, i));
        }
        positions.push_back(Add(out, -1));
        // At this point the destination holds 19 lumps, and its last one is the copy just made
        // from lump 0.
        positions.push_back(Add(out, -2));
        out.Update();
        out.WadClose();
        return positions;
    };
    const auto added = build("added.wad", [&](clsWAD& Out, std::int32_t I) {
        return I < 0 ? Out.LumpAdd("again", Out.LumpGet(own(Out, I)))
                     : Out.LumpAdd("c" + in.LumpName(I), in.LumpGet(I));
    });
    const auto copied = build("copied.wad", [&](clsWAD& Out, std::int32_t I) {
        return I < 0 ? Out.LumpCopy("again", Out, own(Out, I)) : Out.LumpCopy("c" + in.LumpName(I), in, I);
    });
    EXPECT_EQ(copied, added);
    // Comparing whole files covers data, offsets and stored names at once.
    EXPECT_EQ(readFile(dir.File("copied.wad")), readFile(dir.File("added.wad")));
    clsWAD back;
    back.WadOpen(dir.File("copied.wad"));
    // Six inputs give three lumps each, which makes 18, and the two copies from the destination
    // bring it to 20. Input i is therefore found at position 3 * i.
    ASSERT_EQ(back.NumLumps(), 20);
    EXPECT_EQ(back.LumpName(0), "CSMALL");
    EXPECT_EQ(back.LumpGet(0), small);
    EXPECT_EQ(back.LumpGet(6), big);
    ByteString past(big.end() - 3, big.end());
    past.resize(10, 0);
    // Three bytes from the end of BIG, then seven zeros.
    EXPECT_EQ(back.LumpGet(9), past);
    // The lump starts four bytes before the file: four zeros come first, then the identification
    // and the low two bytes of the count of 6.
    EXPECT_EQ(back.LumpGet(12), (ByteString{0, 0, 0, 0, 'P', 'W', 'A', 'D', 6, 0}));
    EXPECT_EQ(back.LumpGet(15), (ByteString{0, 0}));
    EXPECT_EQ(back.LumpGet(18), small);
    // Position 19 is a copy of position 18, which is itself a copy of the first lump.
    EXPECT_EQ(back.LumpGet(19), small);

    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    // The input's indices run from 0 to 5. The refusal leaves no entry in the destination.
    EXPECT_THROW_ERROR(out.LumpCopy("X", in, 6), clsError, "clsWAD.LumpCopy", -1, "Lump index out of bounds");
    EXPECT_EQ(out.NumLumps(), 0);
}

TEST(clsWAD, InputIsOpenedReadOnlyAndLeftUntouched) {
    TempDir dir;
    std::string path = dir.Write("in.wad", WadBuilder("IWAD").lump("A", "abc").lump("B", "de").bytes());
    // The permission bits don't stop a process running as root, so the access mode is checked
    // separately below.
    chmod(path.c_str(), 0444);
    struct stat before{};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ByteString bytes = readFile(path);
    {
        auto wad = std::make_shared<clsWAD>();
        wad->WadOpen(path);
        EXPECT_FALSE(wad->IsWritable());
        EXPECT_EQ(AccessMode(wad->SeekLump(0)), O_RDONLY);
        EXPECT_EQ(wad->NumForName("B"), 1);
        EXPECT_EQ(wad->LumpGet(1), textBytes("de"));
        std::uint8_t buf[3];
        // SeekLump returns the stream placed at the lump's first byte, even after another lump has
        // been read.
        ASSERT_EQ(std::fread(buf, 1, 3, wad->SeekLump(0)), 3u);
        EXPECT_EQ(ByteString(buf, buf + 3), textBytes("abc"));
    }
    struct stat after{};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(readFile(path), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds matter because the whole test can run within one second.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(clsWAD, WritingToAnOpenedFileReopensItForWriting) {
    TempDir dir;
    std::string path = dir.Write("in.wad", WadBuilder().lump("A", "abc").bytes());
    clsWAD wad;
    wad.WadOpen(path);
    wad.LumpAdd("new", textBytes("XY"));
    // WadOpen opens the file for reading only; the first write is what changes the mode, and the
    // lumps read earlier must stay readable through the new stream.
    EXPECT_TRUE(wad.IsWritable());
    EXPECT_EQ(AccessMode(wad.SeekLump(1)), O_RDWR);
    wad.Update();
    wad.WadClose();
    clsWAD back;
    back.WadOpen(path);
    EXPECT_EQ(Names(back), (std::vector<std::string>{"A", "NEW"}));
    EXPECT_EQ(back.LumpGet(1), textBytes("XY"));
    EXPECT_EQ(back.LumpGet(0), textBytes("abc"));
}

TEST(clsWAD, WadNewOpensAnExistingFileWithoutEmptyingIt) {
    TempDir dir;
    std::string path = dir.Write("old.wad", filled(40, 'q'));
    clsWAD wad;
    wad.WadNew(path);
    wad.WadClose();
    ByteString file = readFile(path);
    // The file keeps its 40 bytes: only the 12 bytes of the header are replaced, and the old
    // content goes on from byte 12.
    ASSERT_EQ(file.size(), 40u);
    EXPECT_EQ(ByteString(file.begin(), file.begin() + 4), textBytes("PWAD"));
    EXPECT_EQ(file[12], 'q');
}

TEST(clsWAD, PositionsOutsideTheDirectoryAreRefused) {
    TempDir dir;
    clsWAD wad;
    wad.WadOpen(dir.Write("a.wad", WadBuilder().lump("A", "x").bytes()));
    EXPECT_THROW_ERROR(wad.LumpGet(1), clsError, "clsWAD.LumpGet", -1, "Lump index out of bounds");
    // Each error names the method that was called, which is why the expected source changes from
    // line to line.
    EXPECT_THROW_ERROR(wad.LumpName(-1), clsError, "clsWAD.LumpName", -1, "Lump index out of bounds");
    EXPECT_THROW_ERROR(wad.LumpDelete(5), clsError, "clsWAD.LumpDelete", -1, "Lump index out of bounds");
}

TEST(clsWAD, FileSystemFailuresCarryTheSystemErrorNumber) {
    TempDir dir;
    clsWAD wad;
    try {
        wad.WadNew(dir.File("no/such/folder/out.wad"));
        ADD_FAILURE() << "no error";
    } catch (const clsError& error) {
        // Failures reported by the system carry its errno value, while the class's own checks use
        // -1.
        EXPECT_EQ(error.Number, ENOENT);
        EXPECT_EQ(error.Source, "clsWAD.WadNew");
        EXPECT_NE(error.Description.find("out.wad"), std::string::npos);
    }
    EXPECT_FALSE(wad.IsOpen());
}

TEST(clsWAD, PipesSocketsAndDevicesAreRefusedWithoutBeingRead) {
    TempDir dir;
    // A named pipe would block the program for good at its first read.
    std::string fifo = dir.File("fifo.wad");
    // Opening a pipe for reading waits until someone opens it for writing, so the file's type has
    // to be looked at before the open.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A local socket exists but cannot be opened, root included.
    std::string socketPath = dir.File("sock.wad");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The strict comparison leaves room for the closing zero, which the zero-initialised address
    // already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates the socket's entry in the folder, and it stays there after the descriptor is
    // closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    std::string earlier = dir.Write("a.wad", WadBuilder().lump("A", "abc").bytes());
    for (const std::string& path : {fifo, socketPath, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        clsWAD wad;
        wad.WadOpen(earlier);
        EXPECT_THROW_ERROR(wad.WadOpen(path), clsError, "clsWAD.WadOpen", -1, "File is not a regular file.");
        // The type check also comes before the earlier file is let go, so that file stays open and
        // readable.
        EXPECT_EQ(wad.WadName(), earlier);
        EXPECT_EQ(wad.LumpGet(0), textBytes("abc"));
    }
}

TEST(clsWAD, AFullDiskRaisesTheSystemError) {
    TempDir dir;
    // A disk that fills up while a destination is built: the write fails with the
    // system's error, at the latest when Update flushes the file. A copied lump
    // larger than the stream's buffer fails in the system's write of the
    // input's mapping, with the same error. A small lump stays in the buffer,
    // and fails where the buffer goes out: a read of the file, Update, or the
    // close of a file not updated since.
    clsWAD in;
    // Two mebibytes, so that the copy is larger than the stream's buffer.
    in.WadOpen(dir.Write("in.wad", WadBuilder().lump("BIG", filled(2 << 20, 7)).bytes()));
    struct Case {
        const char* What;
        std::function<void(clsWAD&)> Write;
        const char* Source;  // where the failure shows; null where the buffer's size decides
    } cases[] = {
        {"added", [](clsWAD& Out) { Out.LumpAdd("BIG", ByteString(4096, 7)), Out.Update(); }, nullptr},
        {"copied", [&in](clsWAD& Out) { Out.LumpCopy("BIG", in, 0), Out.Update(); }, nullptr},
        {"updated", [](clsWAD& Out) { Out.LumpAdd("A", ByteString(200, 7)), Out.Update(); }, "clsWAD.Update"},
        {"read", [](clsWAD& Out) { Out.LumpAdd("A", ByteString(200, 7)), Out.LumpGet(0); }, "clsWAD.LumpGet"},
        {"closed", [](clsWAD& Out) { Out.LumpAdd("A", ByteString(200, 7)), Out.WadClose(); }, "clsWAD.WadClose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        clsWAD out;
        // The file is created before the limit applies, so only the writes of the case itself can
        // fail.
        out.WadNew(dir.File(std::string(c.What) + ".wad"));
        int number = 0;
        {
            // The limit lasts for this block alone. At 100 bytes even the small lumps go past it,
            // since 12 + 200 = 212. The destination outlives the block and is destroyed without
            // the limit.
            const testwad::FileSizeLimit limit(100);
            try {
                c.Write(out);
            } catch (const clsError& error) {
                number = error.Number;
                EXPECT_NE(error.Description.find(std::string(c.What) + ".wad: File too large"), std::string::npos)
                    << error.Description;
                if (c.Source) {
                    EXPECT_EQ(error.Source, c.Source);
                }
            }
        }
        // The number stays 0 if nothing is thrown, so a failure that goes unreported is caught
        // here too.
        EXPECT_EQ(number, EFBIG);
        // A close that fails still closes the file.
        if (std::string_view(c.What) == "closed") {
            EXPECT_FALSE(out.IsOpen());
        }
    }
}

TEST(clsWAD, LumpHashDigestsARegionSharedByEntriesOnce) {
    TempDir dir;
    ByteString file = WadBuilder().lump("A", "0123456789").lump("B", "xxxxxxxxxx").lump("C", "abcde").bytes();
    const std::size_t entries = static_cast<std::size_t>(GetS32(file, 8));
    // Each entry begins with its offset, and the second one starts 16 bytes into the directory. B
    // keeps its size of 10 and now covers the same bytes as A.
    PutS32(file, entries + 16, 12);  // B: A's ten bytes
    PutS32(file, entries + 32, 12);  // C: A's first five
    std::string path = dir.Write("alias.wad", file);
    clsWAD wad;
    wad.WadOpen(path);
    const std::string whole = SHA256(textBytes("0123456789"));
    EXPECT_EQ(wad.LumpHash(0), whole);
    // The digest is kept by offset and size together; by offset alone C would wrongly get A's.
    EXPECT_EQ(wad.LumpHash(2), SHA256(textBytes("01234")));  // same offset, another size: its own digest

    // B's bytes change underneath, its time kept: B still gets the digest A's
    // region was given, so the region was not read again.
    RewriteKeepingTimes(path, 12, "CHANGED");
    EXPECT_EQ(wad.LumpHash(1), whole);

    // A file being written digests what is there now.
    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    out.LumpAdd("X", textBytes("one"));
    EXPECT_EQ(out.LumpHash(0), SHA256(textBytes("one")));
    out.LumpReplace(0, textBytes("two"));
    // LumpReplace gives the entry a new offset, and the digest must follow the new data.
    EXPECT_EQ(out.LumpHash(0), SHA256(textBytes("two")));
}

TEST(clsWAD, AnInputThatChangesAfterOpeningIsNotReadAgain) {
    TempDir dir;
    // A takes bytes 12 to 111, B 112 to 211, and the directory follows at 212.
    const ByteString file = WadBuilder().lump("A", filled(100, 1)).lump("B", filled(100, 2)).bytes();
    struct Case {
        const char* What;
        std::function<void(const std::string&)> Change;
    } cases[] = {
        {"cut short", [](const std::string& Path) { ASSERT_EQ(::truncate(Path.c_str(), 150), 0); }},
        {"rewritten in place, same size",
         [](const std::string& Path) {
             std::FILE* raw = std::fopen(Path.c_str(), "r+b");
             ASSERT_NE(raw, nullptr);
             std::fputs("other bytes", raw);
             std::fclose(raw);
             // A time the file cannot already have, however fast this runs.
             timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, 0), 0);
         }},
        // Size and modification time as they were: only the change time tells.
        {"rewritten in place, its time put back",
         [](const std::string& Path) { RewriteKeepingTimes(Path, 112, "other bytes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Every case writes the file afresh, so one change can't carry over into the next.
        std::string path = dir.Write("in.wad", file);
        clsWAD wad;
        wad.WadOpen(path);
        EXPECT_EQ(wad.LumpGet(0), filled(100, 1));
        // The check passes as long as the file is as it was, so the error below comes from the
        // change alone.
        wad.CheckUnchanged();
        c.Change(path);
        EXPECT_THROW_ERROR(wad.CheckUnchanged(), clsError, "clsWAD.CheckUnchanged", -1, path + " has changed since it was opened.");
    }
    // A read of pages the file no longer holds reads zeros, and raises at once.
    torvanel::installSignalHandlers();
    {
        std::string path = dir.Write("big.wad", WadBuilder().lump("A", filled(100, 1)).lump("B", filled(20000, 2)).bytes());
        clsWAD wad;
        wad.WadOpen(path);
        // B runs from 112 to 20111, so most of its pages now lie behind the end of the file.
        // Touching such a mapped page raises SIGBUS, which ends the process by default; the
        // handlers are installed first for that reason.
        ASSERT_EQ(::truncate(path.c_str(), 200), 0);
        EXPECT_THROW_ERROR(wad.LumpGet(1), clsError, "clsWAD.LumpGet", -1, path + " has changed since it was opened.");
        // A's bytes 12 to 111 are still in the file, yet they are refused: after a change no lump
        // of the input counts as valid.
        EXPECT_THROW_ERROR(wad.LumpGet(0), clsError, "clsWAD.LumpGet", -1, path + " has changed since it was opened.");
    }
    // A file this object writes itself is not an input.
    clsWAD out;
    out.WadNew(dir.File("out.wad"));
    out.LumpAdd("X", filled(10, 3));
    out.Update();
    // Adding and updating change the file's size and times, and that must not be taken for a
    // change from outside.
    EXPECT_EQ(out.LumpGet(0), filled(10, 3));
}

// A lump copied from pages its file no longer holds raises the change and is
// not added, whether the pages are met by the copy into the stream's buffer
// (they read as zeros) or by the system's write of the mapping itself (which
// refuses them, or writes only the part before them).
TEST(clsWAD, LumpCopyOfAnInputCutShortUnderItsMappingRaises) {
    // Has to come before the truncated mapping is touched, since the signal would otherwise end
    // the test program.
    torvanel::installSignalHandlers();
    TempDir dir;
    struct Case {
        const char* What;
        std::size_t Size;
        off_t CutAt;
    } cases[] = {
        // B (bytes 112 to 4112) reaches into the file's second page.
        {"a lump the stream buffers", 4000, 200},
        // Larger than the stream's buffer: most of it goes from the mapping to
        // the system, which meets the cut.
        {"a lump written from the mapping", 4 << 20, 2 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The two lumps start at 12 and 112 whatever the case, so both cuts leave A whole and fall
        // inside B.
        const std::string path = dir.Write("in.wad", WadBuilder().lump("A", filled(100, 1)).lump("B", filled(c.Size, 2)).bytes());
        clsWAD in;
        in.WadOpen(path);
        clsWAD out;
        out.WadNew(dir.File("out.wad"));
        out.LumpCopy("A", in, 0);
        // One copied lump of 100 bytes puts the directory offset at 112, the value a failed copy
        // must leave behind.
        const std::int32_t end = out.DirOffset();
        ASSERT_EQ(::truncate(path.c_str(), c.CutAt), 0);
        EXPECT_THROW_ERROR(out.LumpCopy("B", in, 1), clsError, "clsWAD.LumpCopy", -1,
                           path + " has changed since it was opened.");
        // The failed copy marks the input itself as changed, so reading A directly is refused too,
        // although its bytes are still there.
        EXPECT_THROW_ERROR(in.LumpGet(0), clsError, "clsWAD.LumpGet", -1, path + " has changed since it was opened.");
        EXPECT_EQ(out.NumLumps(), 1);
        // With the offset unchanged, the next lump starts where B would have, and any bytes of B
        // already written are not counted in.
        EXPECT_EQ(out.DirOffset(), end);
        // The destination goes on where it was, none of B in its directory.
        out.LumpAdd("C", textBytes("after"));
        out.Update();
        out.WadClose();
        clsWAD back;
        back.WadOpen(dir.File("out.wad"));
        // Reading the closed file back shows that the failure left no trace in its directory and
        // that C's data is found at the right place.
        EXPECT_EQ(Names(back), (std::vector<std::string>{"A", "C"}));
        EXPECT_EQ(back.LumpGet(0), filled(100, 1));
        EXPECT_EQ(back.LumpGet(1), textBytes("after"));
    }
}
