/*
 * Serialises an ordered list of named lumps into WAD bytes and parses such bytes back into plain
 * structs. Building goes from collected entries through the header helper to one buffer, which can
 * be kept in memory or written to disk. Parsing shares no layout code with building beyond the
 * byte helpers, and it checks bounds before each copy.
 */
#include "wadbuilder.h"

#include <stdexcept>

namespace testwad {

// Call order becomes directory order, and repeated names stay as separate entries.
WadBuilder& WadBuilder::lump(std::string name, Bytes data) {
    entries_.push_back({std::move(name), std::move(data)});
    return *this;
}

Bytes WadBuilder::bytes() const {
    // The directory follows all data, so its offset must be summed before the header is emitted:
    // lumps of 5 and 3 bytes put it at 12 + 5 + 3 = 20.
    uint32_t directory = 12;
    for (const Entry& e : entries_)
        directory += static_cast<uint32_t>(e.data.size());
    Bytes out = wadHeader(id_, static_cast<int32_t>(entries_.size()), static_cast<int32_t>(directory));
    for (const Entry& e : entries_)
        out.insert(out.end(), e.data.begin(), e.data.end());
    // Retraces the data layout from the end of the header; those two lumps get offsets 12 and 17.
    // An empty lump doesn't advance the offset, so it shares the next entry's.
    uint32_t offset = 12;
    for (const Entry& e : entries_) {
        appendU32(out, offset);
        appendU32(out, static_cast<uint32_t>(e.data.size()));
        appendName(out, e.name);
        offset += static_cast<uint32_t>(e.data.size());
    }
    return out;
}

void WadBuilder::write(const std::filesystem::path& path) const { writeFile(path, bytes()); }

Bytes wadHeader(std::string_view identification, int32_t lumpCount, int32_t directoryOffset) {
    Bytes out;
    appendName(out, identification, 4);
    appendU32(out, static_cast<uint32_t>(lumpCount));
    appendU32(out, static_cast<uint32_t>(directoryOffset));
    return out;
}

std::vector<std::string> ReadWad::names() const {
    std::vector<std::string> result;
    for (const ReadLump& l : lumps)
        result.push_back(l.name);
    return result;
}

std::string ReadWad::textOf(const std::string& name) const {
    for (const ReadLump& lump : lumps)
        if (lump.name == name)
            return std::string(lump.data.begin(), lump.data.end());
    return "(none)";
}

ReadWad parseWad(const Bytes& bytes) {
    if (bytes.size() < 12)
        throw std::runtime_error("shorter than a WAD header");
    ReadWad wad;
    wad.identification.assign(bytes.begin(), bytes.begin() + 4);
    wad.lumpCount = static_cast<int32_t>(getU32(bytes, 4));
    wad.directoryOffset = static_cast<int32_t>(getU32(bytes, 8));
    // Negatives are rejected before the casts, and the 64-bit sum can't wrap for a huge count.
    if (wad.lumpCount < 0 || wad.directoryOffset < 0 ||
        static_cast<uint64_t>(wad.directoryOffset) + 16ull * static_cast<uint64_t>(wad.lumpCount) > bytes.size())
        throw std::runtime_error("directory outside the file");
    for (int32_t i = 0; i < wad.lumpCount; ++i) {
        size_t at = static_cast<size_t>(wad.directoryOffset) + 16u * static_cast<size_t>(i);
        ReadLump lump;
        lump.offset = static_cast<int32_t>(getU32(bytes, at));
        uint32_t size = getU32(bytes, at + 4);
        lump.name = nameAt(bytes, at + 8);
        // An empty lump may sit exactly at the end of the file, but not past it.
        if (lump.offset < 0 || static_cast<uint64_t>(lump.offset) + size > bytes.size())
            throw std::runtime_error("lump " + lump.name + " outside the file");
        lump.data.assign(bytes.begin() + lump.offset, bytes.begin() + lump.offset + size);
        wad.lumps.push_back(std::move(lump));
    }
    return wad;
}

ReadWad readWadFile(const std::filesystem::path& path) { return parseWad(readFile(path)); }

} // namespace testwad
