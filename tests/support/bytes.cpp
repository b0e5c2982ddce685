/*
 * Splits and joins integers one byte at a time, lowest byte first, so the layout does not depend
 * on the machine's own byte order. Puts overwrite bytes that must already exist, so a builder
 * appends or resizes first and patches afterwards. Files are opened in binary mode, so no line
 * ending is translated.
 */
#include "bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testwad {

void putU16(Bytes& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void putU32(Bytes& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t getU16(const Bytes& bytes, size_t offset) {
    return static_cast<uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

uint32_t getU32(const Bytes& bytes, size_t offset) {
    // Each byte is widened before its shift: 0x80 or more moved up 24 places would not fit a
    // signed int.
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 | static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

void appendU16(Bytes& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void appendU32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void appendName(Bytes& bytes, std::string_view name, size_t width) {
    for (size_t i = 0; i < width; ++i)
        bytes.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
}

std::string nameAt(const Bytes& bytes, size_t offset, size_t width) {
    // Subtracting after the first test keeps offset + width from wrapping round. With 10 bytes,
    // offset 4 and width 8, 6 is less than 8 and it throws. The unchecked indexing below relies on
    // this.
    if (offset > bytes.size() || bytes.size() - offset < width)
        throw std::runtime_error("name field outside the data");
    std::string name;
    for (size_t i = 0; i < width && bytes[offset + i] != 0; ++i)
        name += static_cast<char>(bytes[offset + i]);
    return name;
}

Bytes filled(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the one check after it catches a failed open and
    // a late write error too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace testwad
