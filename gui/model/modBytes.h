// modBytes: lump data and the one little-endian reader and writer of the model.
//
// ByteString is lump data: one element per byte, its length the lump's size.
// clsByteReader reads little-endian numbers and fixed-width name fields from a
// span of bytes it does not own; every read is bounds-checked and a read past
// the end raises clsError (number -1, the source given at construction) saying
// how many bytes were wanted and how many were left. clsByteWriter builds a
// ByteString with the same widths. No other code of the windowed program (model
// or windows) swaps bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using ByteString = std::vector<std::uint8_t>;

class clsByteReader {
public:
    clsByteReader(std::span<const std::uint8_t> Data, std::string Source);

    std::size_t Size() const { return Data_.size(); }
    std::size_t Position() const { return Pos_; }
    std::size_t Remaining() const { return Data_.size() - Pos_; }

    // Positions the reader at an absolute offset; an offset past the end fails.
    void Seek(std::size_t Offset);
    void Skip(std::size_t Count);

    std::uint16_t ReadU16();
    std::int16_t ReadS16();
    std::uint32_t ReadU32();
    std::int32_t ReadS32();
    // The field's bytes exactly as stored, zero bytes included.
    std::string ReadName(std::size_t Width = 8);

private:
    void Need(std::size_t Count) const;

    std::span<const std::uint8_t> Data_;
    std::size_t Pos_ = 0;
    std::string Source_;
};

class clsByteWriter {
public:
    void WriteU16(std::uint16_t Value);
    void WriteS16(std::int16_t Value);
    void WriteU32(std::uint32_t Value);
    void WriteS32(std::int32_t Value);
    // The name cut or padded with zero bytes to exactly Width bytes.
    void WriteName(std::string_view Name, std::size_t Width = 8);
    void WriteZeros(std::size_t Count);
    // Overwrites 4 bytes already written, at Offset.
    void PatchU32(std::size_t Offset, std::uint32_t Value);

    std::size_t Size() const { return Bytes_.size(); }
    const ByteString& Bytes() const { return Bytes_; }
    ByteString Take() { return std::move(Bytes_); }

private:
    ByteString Bytes_;
};
