// Fixed-width name fields, as they appear in WAD directories (8 bytes) and in the
// ANIMATED and SWITCHES tables (9 bytes): the name's bytes, then zero bytes up to the
// width, with no terminator when the name fills the field.
#pragma once

#include <span>
#include <string>

#include "bytestream.h"

namespace torvanel {

// Reads `width` bytes (fewer at the end of the data: the rest count as zero, no error)
// and returns the bytes before the first zero byte.
std::string readName(ReadStream& stream, size_t width);

// Pads the name with zero bytes up to `width` (a name as long as the width or longer is
// left as it is) and writes one byte per character; bytes of 128 and above become '?'.
void writeName(WriteStream& stream, const std::string& name, size_t width);

// Position of the first element equal to `name` (exact, byte-wise), or -1.
int findName(std::span<const std::string> list, const std::string& name);

} // namespace torvanel
