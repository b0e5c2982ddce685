// Little-endian byte streams over lump data. ReadStream is the only place in the
// console program that turns bytes into integers: every read is bounds-checked and a
// short read throws StreamError ("not enough data in stream"). Block reads for
// fixed-width names return what is there without failing. WriteStream collects the
// bytes of a new lump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "byteview.h"

namespace torvanel {

struct StreamError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ReadStream {
public:
    explicit ReadStream(std::span<const uint8_t> data) : data_(data) {}

    uint8_t readU8();
    uint16_t readU16();
    uint32_t readU32();
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }

    // Copies up to `count` bytes into `out` and returns how many were there; never fails.
    size_t readBlock(uint8_t* out, size_t count);

    // Positions the stream at an absolute offset; beyond the end leaves nothing to read.
    void seek(size_t offset) { pos_ = offset < data_.size() ? offset : data_.size(); }
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    size_t size() const { return data_.size(); }

private:
    void need(size_t count) const;

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

class WriteStream {
public:
    void writeU8(uint8_t v) { bytes_.push_back(v); }
    void writeU16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        writeBlock(b, 2);
    }
    void writeU32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        writeBlock(b, 4);
    }
    void writeI16(int16_t v) { writeU16(static_cast<uint16_t>(v)); }
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeBlock(const uint8_t* data, size_t count) {
        if (count == 0)
            return;
        const size_t at = bytes_.size();
        bytes_.resize(at + count);
        std::memcpy(bytes_.data() + at, data, count);
    }
    // Room for `count` bytes in all without growing.
    void reserve(size_t count) { bytes_.reserve(count); }

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

} // namespace torvanel
