#include "wad.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "bytestream.h"
#include "expectthrow.h"
#include "util.h"
#include "wadbuilder.h"

using namespace testwad;
using torvanel::WAD;
using torvanel::WadError;
using torvanel::WADType;

namespace {

std::string readError(const Bytes& bytes, const std::string& name = "in.wad") {
    TempDir dir;
    writeFile(dir / name, bytes);
    try {
        WAD wad((dir / name).string());
    } catch (const WadError& e) {
        std::string msg = e.what();
        // the message names the file by the path given; make it comparable
        size_t at = msg.find((dir / name).string());
        if (at != std::string::npos)
            msg.replace(at, (dir / name).string().size(), name);
        return msg;
    }
    return "";
}

Bytes header(const char* id, int32_t count, int32_t dirOffset) {
    Bytes b(12, 0);
    std::copy(id, id + 4, b.begin());
    putU32(b, 4, static_cast<uint32_t>(count));
    putU32(b, 8, static_cast<uint32_t>(dirOffset));
    return b;
}

} // namespace

struct BadWad {
    const char* what;
    Bytes bytes;
    std::string message;
    friend void PrintTo(const BadWad& w, std::ostream* os) { *os << w.what; }
};

class WadReaderRejects : public testing::TestWithParam<BadWad> {};

TEST_P(WadReaderRejects, WithAMessageNamingTheFile) { EXPECT_EQ(readError(GetParam().bytes), GetParam().message); }

static Bytes withDirectoryEntry(int32_t offset, uint32_t size) {
    Bytes b = header("PWAD", 1, 12);
    b.resize(28, 0);
    putU32(b, 12, static_cast<uint32_t>(offset));
    putU32(b, 16, size);
    b[20] = 'A';
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WadReaderRejects,
    testing::Values(
        BadWad{"empty", {}, "in.wad is not a valid WAD file."},
        BadWad{"one byte", {'P'}, "in.wad is not a valid WAD file."},
        BadWad{"three bytes", {'P', 'W', 'A'}, "in.wad is not a valid WAD file."},
        BadWad{"lower case", header("pwad", 0, 12), "in.wad is not a valid WAD file."},
        BadWad{"WAD2", header("WAD2", 0, 12), "in.wad is not a valid WAD file."},
        BadWad{"header cut short", {'I', 'W', 'A', 'D', 0, 0, 0}, "in.wad ends inside its 12-byte header."},
        BadWad{"directory one past the end", header("PWAD", 0, 13),
               "in.wad has a corrupted or invalid header. Its directory offset 13 is past the end of the file (12 "
               "bytes)."},
        BadWad{"negative directory offset", header("PWAD", 0, INT32_MIN),
               "in.wad has a corrupted or invalid header. Its directory offset is negative (-2147483648)."},
        BadWad{"negative lump count", header("PWAD", -1, 12), "in.wad has a negative lump count (-1)."},
        BadWad{"huge lump count", header("PWAD", INT32_MAX, 12),
               "in.wad claims 2147483647 lumps, far more than the file holds."},
        // 12 bytes that would make 2.7 million lumps out of a directory the file lacks
        BadWad{"lump count far past the end", header("PWAD", 0x290000, 12),
               "in.wad claims 2686976 lumps, far more than the file holds."},
        BadWad{"negative lump offset", withDirectoryEntry(-5, 0), "in.wad has lump A at a negative offset (-5)."},
        BadWad{"huge lump", withDirectoryEntry(0, 0xFFFFFFFFu),
               "in.wad has lump A of 4294967295 bytes, far more than the file holds."}),
    [](const auto& row) {
        std::string n = row.param.what;
        for (char& c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(WadReader, ReadsTypeNamesDuplicatesAndData) {
    TempDir dir;
    Bytes raw = WadBuilder("IWAD")
                    .marker("MAP01")
                    .lump("THINGS", Bytes{1, 2})
                    .marker("MAP02")
                    .lump("THINGS", Bytes{3})
                    .lump("LONGNAME", Bytes{4})
                    .bytes();
    // "AB", a zero byte, then other bytes: the name is "AB"
    size_t dirAt = getU32(raw, 8);
    raw[dirAt + 16 * 4 + 8 + 2] = 0;
    raw[dirAt + 16 * 4 + 8 + 3] = 'X';
    raw[dirAt + 16 * 4 + 8 + 0] = 'A';
    raw[dirAt + 16 * 4 + 8 + 1] = 'B';
    writeFile(dir / "a.wad", raw);
    WAD wad((dir / "a.wad").string());
    EXPECT_EQ(wad.type(), WADType::iwad);
    EXPECT_EQ(wad.lumpCount(), 5);
    ASSERT_EQ(wad.lumps().length(), 5u);
    EXPECT_EQ(wad.lumps().at(1)->name(), "THINGS");
    EXPECT_EQ(wad.lumps().at(3)->name(), "THINGS");
    EXPECT_EQ(wad.lumps().get("THINGS")->data(), Bytes{3}); // the last of that name
    EXPECT_EQ(wad.lumps().at(1)->data(), (Bytes{1, 2}));
    EXPECT_EQ(wad.lumps().at(4)->name(), "AB");
    EXPECT_FALSE(wad.lumps().at(1)->used());
}

TEST(WadReader, EmptyDirectoryAtEndOfFile) {
    TempDir dir;
    writeFile(dir / "e.wad", header("PWAD", 0, 12));
    WAD wad((dir / "e.wad").string());
    EXPECT_EQ(wad.type(), WADType::pwad);
    EXPECT_EQ(wad.lumps().length(), 0u);
}

TEST(WadReader, DirectoryAndLumpPastTheEndReadAsZeros) {
    TempDir dir;
    // one entry whose data overlaps the directory, and a second entry the file lacks
    Bytes b = header("PWAD", 2, 14);
    b.push_back(7);
    b.push_back(8);
    b.resize(30, 0);
    putU32(b, 14, 12);
    putU32(b, 18, 5);
    std::copy_n("DATA", 4, b.begin() + 22);
    writeFile(dir / "t.wad", b);
    WAD wad((dir / "t.wad").string());
    ASSERT_EQ(wad.lumps().length(), 2u);
    EXPECT_EQ(wad.lumps().at(0)->name(), "DATA");
    EXPECT_EQ(wad.lumps().at(0)->size(), 5u);
    // 7, 8, then the directory's own first bytes (0x0C), then what the file lacks
    EXPECT_EQ(wad.lumps().at(0)->data(), (Bytes{7, 8, 12, 0, 0}));
    EXPECT_EQ(wad.lumps().at(1)->name(), "");
    EXPECT_EQ(wad.lumps().at(1)->size(), 0u);
}

TEST(WadReader, WhatRunsPastTheEndKeepsItsLastByteInsideTheFile) {
    TempDir dir;
    // The only lump's data, 01 02 03 04, is the end of the file; its size says 8.
    Bytes lump = header("PWAD", 1, 12);
    lump.resize(28, 0);
    putU32(lump, 12, 28);
    putU32(lump, 16, 8);
    std::copy_n("DATA", 4, lump.begin() + 20);
    lump.insert(lump.end(), {1, 2, 3, 4});
    writeFile(dir / "lump.wad", lump);
    WAD one((dir / "lump.wad").string());
    ASSERT_EQ(one.lumps().length(), 1u);
    EXPECT_EQ(one.lumps().at(0)->data().toBytes(), (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));

    // The file ends two bytes into the second directory entry's name: "AB".
    Bytes directory = header("PWAD", 2, 12);
    directory.resize(38, 0);
    putU32(directory, 12, 12);
    directory[20] = 'A';
    putU32(directory, 28, 12);
    directory[36] = 'A';
    directory[37] = 'B';
    writeFile(dir / "dir.wad", directory);
    WAD two((dir / "dir.wad").string());
    ASSERT_EQ(two.lumps().length(), 2u);
    EXPECT_EQ(two.lumps().at(1)->name(), "AB");
    EXPECT_EQ(two.lumps().at(1)->size(), 0u);
}

TEST(WadReader, DirectoryIsReportedAsUnreadable) {
    TempDir dir;
    std::filesystem::create_directory(dir / "d.wad");
    EXPECT_THROW(WAD((dir / "d.wad").string()), WadError);
    EXPECT_THROW(WAD((dir / "missing.wad").string()), WadError);
}

TEST(WadWriter, EmptyPwadIsTwelveBytes) {
    TempDir dir;
    WAD wad(WADType::pwad);
    wad.save((dir / "o.wad").string());
    EXPECT_EQ(readFile(dir / "o.wad"), header("PWAD", 0, 12));
}

TEST(WadWriter, RoundTripLayoutOffsetsAndNames) {
    TempDir dir;
    WAD wad(WADType::pwad);
    wad.addLump("S_START");
    auto data = wad.addLump(std::make_shared<torvanel::Lump>("TROOA1", Bytes{1, 2, 3}));
    wad.addLump(std::make_shared<torvanel::Lump>("ABC", Bytes{9}));
    wad.addLump(data); // the same lump twice is written twice
    wad.addLump(std::make_shared<torvanel::Lump>("N\xE9W", Bytes{}));
    wad.addLump("S_END");
    wad.save((dir / "o.wad").string());

    Bytes raw = readFile(dir / "o.wad");
    ReadWad back = parseWad(raw);
    EXPECT_EQ(back.identification, "PWAD");
    EXPECT_EQ(back.names(), (std::vector<std::string>{"S_START", "TROOA1", "ABC", "TROOA1", "N?W", "S_END"}));
    EXPECT_EQ(raw.size(), 12u + 3 + 1 + 3 + 16 * 6);
    // a marker takes the offset of the data after it; the last one the directory's
    EXPECT_EQ(back.lumps[0].offset, 12);
    EXPECT_EQ(back.lumps[1].offset, 12);
    EXPECT_EQ(back.lumps[3].offset, 16);
    EXPECT_EQ(back.lumps[5].offset, back.directoryOffset);
    EXPECT_EQ(back.directoryOffset, 19);
    // a 3-character name is followed by 5 zero bytes
    size_t abc = static_cast<size_t>(back.directoryOffset) + 16 * 2 + 8;
    EXPECT_EQ(Bytes(raw.begin() + abc, raw.begin() + abc + 8), (Bytes{'A', 'B', 'C', 0, 0, 0, 0, 0}));

    WAD reread((dir / "o.wad").string());
    EXPECT_EQ(reread.lumps().length(), 6u);
    EXPECT_EQ(reread.lumps().at(3)->data(), (Bytes{1, 2, 3}));
}

// The output goes out in large writes gathered from many pieces: thousands of lumps of
// an input taken in another order (each one piece of its mapping), lumps the merge made
// between them, and one lump larger than any write's batch. Every byte lands in order.
TEST(WadWriter, ManyScatteredPiecesAreWrittenInOrder) {
    TempDir dir;
    WadBuilder input;
    for (int i = 0; i < 5000; ++i)
        input.lump("L" + std::to_string(i), Bytes(static_cast<size_t>(1 + i % 37), static_cast<uint8_t>(i)));
    Bytes big(9 << 20);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    input.lump("BIG", big);
    input.write(dir / "in.wad");

    WAD read((dir / "in.wad").string());
    WAD out(WADType::pwad);
    WadBuilder expected;
    auto take = [&](uint32_t position) {
        auto lump = out.addLump(read.lumps().at(position));
        expected.lump(lump->name(), lump->data().toBytes());
    };
    take(5000);
    for (uint32_t i = 5000; i-- > 0;) {
        take(i);
        if (i % 100 == 0) {
            Bytes made(static_cast<size_t>(i % 3000), static_cast<uint8_t>(i / 100));
            out.addLump(std::make_shared<torvanel::Lump>("M" + std::to_string(i), made));
            expected.lump("M" + std::to_string(i), made);
        }
    }
    take(5000);
    out.save((dir / "out.wad").string());
    EXPECT_TRUE(readFile(dir / "out.wad") == expected.bytes());
}

TEST(WadWriter, FailedSaveLeavesExistingFileAndNoTemporaries) {
    TempDir dir;
    writeFile(dir / "keep.wad", Bytes{'o', 'l', 'd'});
    WAD wad(WADType::pwad);
    wad.addLump(std::make_shared<torvanel::Lump>("A", Bytes{1}));
    // the target is a folder that holds a file: rename cannot replace it
    std::filesystem::create_directory(dir / "busy");
    writeFile(dir / "busy" / "x", Bytes{1});
    EXPECT_THROW(wad.save((dir / "busy").string()), torvanel::SaveError);
    EXPECT_THROW(wad.save((dir / "nofolder" / "o.wad").string()), torvanel::SaveError);
    size_t entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2u); // keep.wad and busy: no temporary left behind
    EXPECT_EQ(readFile(dir / "keep.wad"), (Bytes{'o', 'l', 'd'}));
    wad.save((dir / "keep.wad").string());
    EXPECT_EQ(parseWad(readFile(dir / "keep.wad")).names(), std::vector<std::string>{"A"});
}

#ifndef _WIN32 // Windows files have no permission bits of this kind
TEST(WadWriter, ReplacedOutputKeepsItsPermissions) {
    TempDir dir;
    const auto path = dir / "out.wad";
    writeFile(path, Bytes{'o', 'l', 'd'});
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    WAD wad(WADType::pwad);
    wad.addLump(std::make_shared<torvanel::Lump>("A", Bytes{1}));
    // A new file would get 0644 under this mask.
    mode_t mask = ::umask(022);
    wad.save(path.string());
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(std::filesystem::status(path).permissions()), 0640u);
    EXPECT_EQ(parseWad(readFile(path)).names(), std::vector<std::string>{"A"});
}
#endif

TEST(WadWriter, OutputBeyondTwoGibibytesIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    WAD wad(WADType::pwad);
    // One lump of 1 MiB at 2048 places: offsets are signed 32-bit, so it cannot be written.
    auto big = std::make_shared<torvanel::Lump>("BIG", Bytes(1u << 20, 1));
    for (int i = 0; i < 2048; ++i)
        wad.addLump(big);
    const std::string path = (dir / "big.wad").string();
    EXPECT_THROW_MSG(wad.save(path), torvanel::SaveError,
                     "Cannot write " + path + ": the merged WAD would be larger than 2 GiB.");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(NameHelpers, ReadWriteAndFind) {
    using namespace torvanel;
    Bytes field{'A', 'B', 0, 'C', 'D', 0, 0, 0, 'F', 'U', 'L', 'L', 'N', 'A', 'M', 'E', 'S', 'H'};
    ReadStream in(field);
    EXPECT_EQ(readName(in, 8), "AB");
    EXPECT_EQ(readName(in, 8), "FULLNAME");
    EXPECT_EQ(readName(in, 8), "SH"); // a short read at the end leaves the rest zero
    EXPECT_EQ(readName(in, 8), "");

    WriteStream out;
    writeName(out, "ABC", 8);
    writeName(out, "ANIMNAME9", 9);
    writeName(out, "TOOLONGNAME", 8); // cut: a wider name would shift what follows
    writeName(out, "\x80\xffX", 8);
    Bytes expected{'A', 'B', 'C', 0, 0, 0, 0, 0, 'A', 'N', 'I', 'M', 'N', 'A', 'M', 'E', '9',
                   'T', 'O', 'O', 'L', 'O', 'N', 'G', 'N', '?', '?', 'X', 0, 0, 0, 0, 0};
    EXPECT_EQ(out.bytes(), expected);
    // A name wider than its field cannot enter a lump at all.
    EXPECT_THROW(torvanel::Lump("TOOLONGNAME"), std::invalid_argument);
    EXPECT_NO_THROW(torvanel::Lump("EIGHTCHR"));

    std::vector<std::string> list{"A", "b", "B", "B"};
    EXPECT_EQ(findName(list, "B"), 2);
    EXPECT_EQ(findName(list, "a"), -1);
    EXPECT_EQ(findName({}, "A"), -1);
}

TEST(ByteStream, ShortReadsThrowAndWritesAreLittleEndian) {
    using namespace torvanel;
    Bytes data{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x80};
    ReadStream in(data);
    EXPECT_EQ(in.readU16(), 0x1234);
    EXPECT_EQ(in.readU32(), 0x12345678u);
    EXPECT_EQ(in.readI32(), -1);
    EXPECT_THROW_MSG(in.readU16(), StreamError, "not enough data in stream");
    EXPECT_EQ(in.readU8(), 0x80); // the failed read consumed nothing

    WriteStream out;
    out.writeU16(0x1234);
    out.writeI32(-2);
    out.writeU8(7);
    EXPECT_EQ(out.bytes(), (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 7}));
}
