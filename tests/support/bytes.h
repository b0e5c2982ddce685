// Bytes and the little-endian fields of WAD files, for building fixtures and reading
// results back independently of either program. Gets and puts are bounds-checked
// (std::out_of_range); appends grow the bytes.
//
//   Bytes b;
//   appendU32(b, 2);
//   appendName(b, "TROOA1");          // 8 bytes, padded with zeros
//   putU32(b, 0, 3);                  // patch a field in place
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testwad {

using Bytes = std::vector<uint8_t>;

void putU16(Bytes& bytes, size_t offset, uint16_t value);
void putU32(Bytes& bytes, size_t offset, uint32_t value);
uint16_t getU16(const Bytes& bytes, size_t offset);
uint32_t getU32(const Bytes& bytes, size_t offset);

void appendU16(Bytes& bytes, uint16_t value);
void appendU32(Bytes& bytes, uint32_t value);
// The name's bytes cut or padded with zero bytes to exactly `width` bytes, so fields
// with embedded zeros, lower case or all 8 bytes used can be made.
void appendName(Bytes& bytes, std::string_view name, size_t width = 8);
// The bytes of the `width`-byte field at `offset` before its first zero byte; throws
// std::runtime_error when the field runs past the end.
std::string nameAt(const Bytes& bytes, size_t offset, size_t width = 8);

Bytes filled(size_t count, uint8_t value);
Bytes textBytes(std::string_view text);

// Whole files; both throw std::runtime_error when the file cannot be read or written.
Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace testwad
