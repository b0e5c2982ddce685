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

    uint8_t readU8() {
        need(1);
        return data_[pos_++];
    }
    uint16_t readU16() {
        need(2);
        uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    uint32_t readU32() {
        need(4);
        uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                     static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
        pos_ += 4;
        return v;
    }
    int16_t readI16() { return static_cast<int16_t>(readU16()); }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }

    // Copies up to `count` bytes into `out` and returns how many were there; never fails.
    size_t readBlock(uint8_t* out, size_t count);

    // The next `count` bytes where they are, the stream moved past them; nullptr, and
    // the stream left where it was, when fewer are left.
    const uint8_t* take(size_t count) {
        if (count > data_.size() - pos_)
            return nullptr;
        const uint8_t* at = data_.data() + pos_;
        pos_ += count;
        return at;
    }

    // Positions the stream at an absolute offset; beyond the end leaves nothing to read.
    void seek(size_t offset) { pos_ = offset < data_.size() ? offset : data_.size(); }
    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    size_t size() const { return data_.size(); }

private:
    void need(size_t count) const {
        if (count > data_.size() - pos_)
            cutShort();
    }
    [[noreturn]] static void cutShort();

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

class WriteStream {
public:
    void writeU8(uint8_t v) { bytes_.push_back(v); }
    void writeU16(uint16_t v) {
        bytes_.push_back(static_cast<uint8_t>(v));
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void writeU32(uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
    }
    void writeI16(int16_t v) { writeU16(static_cast<uint16_t>(v)); }
    void writeI32(int32_t v) { writeU32(static_cast<uint32_t>(v)); }
    void writeBlock(const uint8_t* data, size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
    // Room for `count` bytes in all without growing.
    void reserve(size_t count) { bytes_.reserve(count); }

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

} // namespace torvanel
