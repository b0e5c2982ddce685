#include "bytestream.h"

#include <cstring>

namespace torvanel {

void ReadStream::need(size_t count) const {
    if (count > data_.size() - pos_)
        throw StreamError("not enough data in stream");
}

uint8_t ReadStream::readU8() {
    need(1);
    return data_[pos_++];
}

uint16_t ReadStream::readU16() {
    need(2);
    uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t ReadStream::readU32() {
    need(4);
    uint32_t v = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                 static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
}

size_t ReadStream::readBlock(uint8_t* out, size_t count) {
    size_t n = count < remaining() ? count : remaining();
    if (n > 0)
        std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

} // namespace torvanel
