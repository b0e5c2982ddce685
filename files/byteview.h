// Bytes and a read-only view of bytes held elsewhere, shared by the file layer and
// the programs that read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace torvanel {

using Bytes = std::vector<uint8_t>;

// A read-only view of bytes held elsewhere: a lump's data inside its input file, or a
// Bytes. Compares equal to another view, or to a Bytes, with the same length and bytes.
class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ByteView(const Bytes& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }
    uint8_t operator[](size_t i) const { return data_[i]; }
    operator std::span<const uint8_t>() const { return {data_, size_}; }
    Bytes toBytes() const { return Bytes(begin(), end()); }

    friend bool operator==(ByteView a, ByteView b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

} // namespace torvanel
