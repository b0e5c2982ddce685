#include "wadbuilder.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testwad {

WadBuilder& WadBuilder::lump(std::string name, Bytes data) {
    entries_.push_back({std::move(name), std::move(data)});
    return *this;
}

Bytes WadBuilder::bytes() const {
    Bytes out(12, 0);
    std::memcpy(out.data(), id_.data(), std::min<size_t>(4, id_.size()));
    std::vector<uint32_t> offsets;
    for (const Entry& e : entries_) {
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    putU32(out, 4, static_cast<uint32_t>(entries_.size()));
    putU32(out, 8, static_cast<uint32_t>(out.size()));
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t at = out.size();
        out.resize(at + 16, 0);
        putU32(out, at, offsets[i]);
        putU32(out, at + 4, static_cast<uint32_t>(entries_[i].data.size()));
        std::memcpy(out.data() + at + 8, entries_[i].name.data(), std::min<size_t>(8, entries_[i].name.size()));
    }
    return out;
}

void WadBuilder::write(const std::filesystem::path& path) const { writeFile(path, bytes()); }

std::vector<std::string> ReadWad::names() const {
    std::vector<std::string> result;
    for (const ReadLump& l : lumps)
        result.push_back(l.name);
    return result;
}

ReadWad parseWad(const Bytes& bytes) {
    if (bytes.size() < 12)
        throw std::runtime_error("shorter than a WAD header");
    ReadWad wad;
    wad.identification.assign(bytes.begin(), bytes.begin() + 4);
    wad.lumpCount = static_cast<int32_t>(getU32(bytes, 4));
    wad.directoryOffset = static_cast<int32_t>(getU32(bytes, 8));
    if (wad.lumpCount < 0 || wad.directoryOffset < 0 ||
        static_cast<uint64_t>(wad.directoryOffset) + 16ull * static_cast<uint64_t>(wad.lumpCount) > bytes.size())
        throw std::runtime_error("directory outside the file");
    for (int32_t i = 0; i < wad.lumpCount; ++i) {
        size_t at = static_cast<size_t>(wad.directoryOffset) + 16u * static_cast<size_t>(i);
        ReadLump lump;
        lump.offset = static_cast<int32_t>(getU32(bytes, at));
        uint32_t size = getU32(bytes, at + 4);
        const char* name = reinterpret_cast<const char*>(bytes.data() + at + 8);
        lump.name.assign(name, strnlen(name, 8));
        if (lump.offset < 0 || static_cast<uint64_t>(lump.offset) + size > bytes.size())
            throw std::runtime_error("lump " + lump.name + " outside the file");
        lump.data.assign(bytes.begin() + lump.offset, bytes.begin() + lump.offset + size);
        wad.lumps.push_back(std::move(lump));
    }
    return wad;
}

ReadWad readWadFile(const std::filesystem::path& path) { return parseWad(readFile(path)); }

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

Bytes filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void putU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void putU16(Bytes& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

uint32_t getU32(const Bytes& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

uint16_t getU16(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

TempDir::TempDir() {
    std::random_device seed;
    for (;;) {
        path_ = std::filesystem::temp_directory_path() / ("torvanel-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(path_))
            break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

} // namespace testwad
