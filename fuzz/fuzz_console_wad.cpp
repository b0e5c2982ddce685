// The console program's WAD reader on arbitrary bytes.
//
// The input is written to a file and read with WAD(path). Either the reader refuses it
// with a WadError, or every lump is what an independent decoding of the same bytes
// says: its name the bytes of the field before the first zero, its data the bytes at
// its offset with whatever lies past the end of the file as zeros. A WAD that reads
// is then saved and read again, and must come back with the same lumps (names as
// written, a byte of 128 or more as "?").
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzzsupport.h"
#include "wad.h"

using namespace torvanel;
using fuzzsupport::check;

namespace {

// Saving writes every lump's data once per directory entry, so a small file whose
// entries all point at the same large lump would make a huge output. Such files are
// read but not saved, to keep the run fast; the save path meets plenty of others.
constexpr uint64_t kSaveLimit = 1u << 20;

int32_t i32At(const uint8_t* data, size_t size, uint64_t at) {
    uint8_t b[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (at + k < size)
            b[k] = data[at + k];
    return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

bool allZero(const uint8_t* bytes, uint64_t count) {
    static const uint8_t zeros[1 << 16] = {};
    for (uint64_t done = 0; done < count; done += sizeof zeros)
        if (std::memcmp(bytes + done, zeros, std::min<uint64_t>(sizeof zeros, count - done)) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::Scratch scratch;
    scratch.clear();
    const auto input = scratch / "input.wad";
    fuzzsupport::writeFile(input, {data, size});

    std::unique_ptr<WAD> wad;
    try {
        wad = std::make_unique<WAD>(input.string());
    } catch (const WadError& e) {
        check(std::strlen(e.what()) > 0, "a refusal carries a message");
        return 0;
    }

    // A WAD that reads has a valid header; decode its directory independently.
    check(size >= 12 && (std::memcmp(data, "IWAD", 4) == 0 || std::memcmp(data, "PWAD", 4) == 0),
          "only a file with a whole header and a known identification reads");
    check(wad->type() == (data[0] == 'I' ? WADType::iwad : WADType::pwad), "the type follows the identification");
    const int32_t count = i32At(data, size, 4);
    const int32_t directory = i32At(data, size, 8);
    check(count >= 0 && directory >= 0 && static_cast<uint64_t>(directory) <= size, "the header is within bounds");
    check(wad->lumpCount() == count && wad->lumps().length() == static_cast<uint32_t>(count),
          "one lump per directory entry");

    uint64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t entry = static_cast<uint64_t>(directory) + 16u * static_cast<uint64_t>(i);
        const int32_t offset = i32At(data, size, entry);
        const uint32_t length = static_cast<uint32_t>(i32At(data, size, entry + 4));
        std::string name;
        for (uint64_t k = 0; k < 8 && entry + 8 + k < size && data[entry + 8 + k] != 0; ++k)
            name.push_back(static_cast<char>(data[entry + 8 + k]));

        const Lump& lump = *wad->lumps().at(static_cast<uint32_t>(i));
        check(lump.name() == name, "a name is the bytes before the first zero");
        check(lump.offset() == offset, "a lump keeps its directory offset");
        check(lump.size() == length, "a lump keeps its directory size");
        const ByteView got = lump.data();
        const uint64_t inFile = static_cast<uint64_t>(offset) < size ? std::min<uint64_t>(length, size - offset) : 0;
        check(inFile == 0 || std::memcmp(got.data(), data + offset, inFile) == 0, "lump data is the file's bytes");
        check(allZero(got.data() + inFile, length - inFile), "lump data past the end of the file is zeros");
        total += length;
    }
    if (count > 0)
        check(wad->lumps().get(wad->lumps().at(static_cast<uint32_t>(count - 1))->name()) ==
                  wad->lumps().at(static_cast<uint32_t>(count - 1)),
              "a look-up by name finds the last lump of that name");

    if (total > kSaveLimit)
        return 0;
    const auto copy = scratch / "copy.wad";
    wad->save(copy.string());
    check(fuzzsupport::readFile(input) == fuzzsupport::Bytes(data, data + size), "reading never changes the input");
    WAD again(copy.string());
    check(again.lumps().length() == wad->lumps().length(), "a saved WAD reads back with every lump");
    check(std::filesystem::file_size(copy) == 12 + total + 16u * static_cast<uint64_t>(count),
          "a saved WAD is header, data and directory, nothing else");
    for (uint32_t i = 0; i < again.lumps().length(); ++i) {
        check(again.lumps().at(i)->name() == fuzzsupport::writtenName(wad->lumps().at(i)->name()), "names survive a save");
        check(again.lumps().at(i)->dataEquals(*wad->lumps().at(i)), "data survives a save");
    }
    return 0;
}
