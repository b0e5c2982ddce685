// modUtil: the fixed-width name helpers of the WAD model.
//
// Lump, patch and texture names live in 8-byte fields padded with zero bytes.
// PadNulls fills a name up to the field, TrimNulls turns a field back into a
// name the way this program shows names (every zero byte becomes a space and
// trailing spaces go, so bytes after the first zero byte are kept). UpperCase
// changes ASCII letters only: names are bytes, no encoding is applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The width of every name field in a WAD directory, PNAMES and TEXTURE1.
inline constexpr std::size_t NameFieldWidth = 8;

// The text followed by zero characters up to 8 characters; a longer text is
// returned unchanged.
std::string PadNulls(std::string_view Text);

// Every zero character replaced by a space, then trailing spaces removed.
// Leading spaces stay.
std::string TrimNulls(std::string_view Text);

// ASCII a-z turned into A-Z; every other byte unchanged.
std::string UpperCase(std::string_view Text);

// ASCII A-Z turned into a-z; every other byte unchanged.
std::string LowerCase(std::string_view Text);

// The value of the decimal number the text starts with (leading spaces
// skipped, one optional sign), or 0 when it starts with none. Values beyond
// the 32-bit range are clamped to it.
std::int32_t Val(std::string_view Text);
