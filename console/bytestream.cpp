/*
 * Supplies ReadStream's out-of-line parts: the throw behind failed integer reads, and a block copy
 * clamped to what remains.
 */
#include "bytestream.h"

#include <cstring>

namespace torvanel {

void ReadStream::cutShort() { throw StreamError("not enough data in stream"); }

size_t ReadStream::readBlock(uint8_t* out, size_t count) {
    size_t n = count < remaining() ? count : remaining();
    if (n > 0)
        std::memcpy(out, data_.data() + pos_, n);
    pos_ += n;
    return n;
}

} // namespace torvanel
