/*
 * Converts between little-endian byte fields and integers or names. The reader keeps one cursor,
 * Pos_; a read checks the remaining length through Need before touching the data and advances only
 * afterwards, so a read that throws leaves the position where it was. The writer appends to its
 * own buffer, apart from PatchU32, which changes bytes appended earlier.
 */
#include "modBytes.h"

#include "clsError.h"

#include <utility>

clsByteReader::clsByteReader(std::span<const std::uint8_t> Data, std::string Source)
    : Data_(Data), Source_(std::move(Source)) {}

void clsByteReader::Need(std::size_t Count) const {
    // Pos_ never exceeds the size, so this subtraction cannot wrap, whereas Pos_ + Count could for
    // a huge Count.
    if (Count > Data_.size() - Pos_)
        throw clsError(-1, Source_,
                       "not enough data: wanted " + std::to_string(Count) + " bytes at offset " +
                           std::to_string(Pos_) + ", " + std::to_string(Data_.size() - Pos_) +
                           " left");
}

void clsByteReader::Seek(std::size_t Offset) {
    // An offset equal to the size is accepted: it leaves nothing remaining, and the next read of a
    // number fails.
    if (Offset > Data_.size())
        throw clsError(-1, Source_,
                       "offset " + std::to_string(Offset) + " lies past the end of " +
                           std::to_string(Data_.size()) + " bytes");
    Pos_ = Offset;
}

void clsByteReader::Skip(std::size_t Count) {
    Need(Count);
    Pos_ += Count;
}

std::uint16_t clsByteReader::ReadU16() {
    Need(2);
    // The low byte comes first: 0x34 0x12 reads as 0x1234.
    std::uint16_t v = static_cast<std::uint16_t>(Data_[Pos_] | Data_[Pos_ + 1] << 8);
    Pos_ += 2;
    return v;
}

std::int16_t clsByteReader::ReadS16() { return static_cast<std::int16_t>(ReadU16()); }

std::uint32_t clsByteReader::ReadU32() {
    Need(4);
    // Each byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    std::uint32_t v = std::uint32_t{Data_[Pos_]} | std::uint32_t{Data_[Pos_ + 1]} << 8 |
                      std::uint32_t{Data_[Pos_ + 2]} << 16 | std::uint32_t{Data_[Pos_ + 3]} << 24;
    Pos_ += 4;
    return v;
}

std::int32_t clsByteReader::ReadS32() { return static_cast<std::int32_t>(ReadU32()); }

std::string clsByteReader::ReadName(std::size_t Width) {
    Need(Width);
    std::string name(reinterpret_cast<const char*>(Data_.data() + Pos_), Width);
    Pos_ += Width;
    return name;
}

void clsByteWriter::WriteU16(std::uint16_t Value) {
    Bytes_.push_back(static_cast<std::uint8_t>(Value));
    Bytes_.push_back(static_cast<std::uint8_t>(Value >> 8));
}

void clsByteWriter::WriteS16(std::int16_t Value) { WriteU16(static_cast<std::uint16_t>(Value)); }

void clsByteWriter::WriteU32(std::uint32_t Value) {
    for (int shift = 0; shift < 32; shift += 8) Bytes_.push_back(static_cast<std::uint8_t>(Value >> shift));
}

void clsByteWriter::WriteS32(std::int32_t Value) { WriteU32(static_cast<std::uint32_t>(Value)); }

void clsByteWriter::WriteName(std::string_view Name, std::size_t Width) {
    for (std::size_t i = 0; i < Width; ++i)
        Bytes_.push_back(i < Name.size() ? static_cast<std::uint8_t>(Name[i]) : std::uint8_t{0});
}

void clsByteWriter::WriteZeros(std::size_t Count) { Bytes_.insert(Bytes_.end(), Count, 0); }

void clsByteWriter::PatchU32(std::size_t Offset, std::uint32_t Value) {
    // at() throws std::out_of_range when the four bytes do not all exist yet; those before the end
    // have then already been changed.
    for (int k = 0; k < 4; ++k) Bytes_.at(Offset + k) = static_cast<std::uint8_t>(Value >> (8 * k));
}
