// Fixed-width name fields, as they appear in WAD directories (8 bytes) and in the
// ANIMATED and SWITCHES tables (9 bytes): the name's bytes, then zero bytes up to the
// width, with no terminator when the name fills the field.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "bytestream.h"
#include "lumpname.h"

namespace torvanel {

// Reads `width` bytes (fewer at the end of the data: the rest count as zero, no error)
// and returns the bytes before the first zero byte.
std::string readName(ReadStream& stream, size_t width);

// Writes exactly `width` bytes: the name's bytes as `writtenName` gives them, cut at the
// width, then zero bytes up to it.
void writeName(WriteStream& stream, const std::string& name, size_t width);

// The same for an 8-byte field, with the name as the key the lists hold.
LumpName readName(ReadStream& stream);
// The name's 8-byte field, written at `field` as `writeName` writes it: the bytes of
// `writtenKey`, then zero bytes.
void putName(uint8_t* field, LumpName name);
// The name as it is written (bytes of 128 and above as '?'), as a key.
LumpName writtenKey(LumpName name);

// The name as it is written: bytes of 128 and above become '?'.
std::string writtenName(const std::string& name);

// The text with its ASCII letters in upper case: names as ports compare them (map
// names, definition keywords), whatever case they were written in.
std::string upperCase(std::string_view text);

// Position of the first element equal to `name` (exact, byte-wise), or -1.
int findName(std::span<const std::string> list, const std::string& name);

} // namespace torvanel
