/*
 * Converts names between fixed-width lump fields and the two forms used in memory, strings and
 * 8-byte LumpName keys. Reading keeps the bytes as they are; the replacement of bytes of 128 and
 * above happens only on the way out. The string and key versions must therefore agree on padding
 * and replacement, or one name would be written in two ways.
 */
#include "util.h"

#include <bit>
#include <cctype>

#include <cstring>
#include <vector>

namespace torvanel {

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// Name fields are 8 or 9 bytes wide: they fit here without allocating.
constexpr size_t kFieldOnStack = 16;

} // namespace

std::string readName(ReadStream& stream, size_t width) {
    // Zeros up front make a short read end the name where the data ended.
    uint8_t onStack[kFieldOnStack] = {};
    std::vector<uint8_t> onHeap;
    uint8_t* field = onStack;
    if (width > kFieldOnStack) {
        onHeap.assign(width, 0);
        field = onHeap.data();
    }
    stream.readBlock(field, width);
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::string writtenName(const std::string& name) {
    std::string written = name;
    for (char& c : written)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    return written;
}

void writeName(WriteStream& stream, const std::string& name, size_t width) {
    // A name wider than its field would shift everything after it.
    uint8_t onStack[kFieldOnStack];
    std::vector<uint8_t> onHeap;
    uint8_t* field = onStack;
    if (width > kFieldOnStack) {
        onHeap.resize(width);
        field = onHeap.data();
    }
    for (size_t i = 0; i < width; ++i) {
        // The cast to unsigned comes before the comparison: as a signed char, a byte of 128 or
        // above would be negative and slip through.
        const uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        field[i] = c >= 128 ? '?' : c;
    }
    stream.writeBlock(field, width);
}

LumpName readName(ReadStream& stream) {
    if (const uint8_t* whole = stream.take(LumpName::width))
        return LumpName::fromField(whole);
    // The zeroed copy serves when take gives no pointer to a whole field.
    uint8_t field[LumpName::width] = {};
    stream.readBlock(field, LumpName::width);
    return LumpName::fromField(field);
}

LumpName writtenKey(LumpName name) {
    const uint64_t key = name.key();
    // All eight bytes at once: 0xFF in each byte whose top bit is set selects it.
    const uint64_t high = ((key & 0x8080808080808080ull) >> 7) * 0xFF;
    return LumpName::fromKey((key & ~high) | (high & 0x3F3F3F3F3F3F3F3Full));
}

void putName(uint8_t* field, LumpName name) {
    uint64_t key = writtenKey(name).key();
    if constexpr (std::endian::native == std::endian::little)
        key = __builtin_bswap64(key); // the first byte is the key's highest
    // memcpy puts no alignment demand on `field`, which must have room for all eight bytes.
    std::memcpy(field, &key, LumpName::width);
}

int findName(std::span<const std::string> list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace torvanel
