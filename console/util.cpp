#include "util.h"

#include <cstring>
#include <vector>

namespace torvanel {

std::string readName(ReadStream& stream, size_t width) {
    std::vector<uint8_t> field(width, 0);
    stream.readBlock(field.data(), width);
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
}

void writeName(WriteStream& stream, const std::string& name, size_t width) {
    for (unsigned char c : name)
        stream.writeU8(c < 128 ? c : static_cast<uint8_t>('?'));
    for (size_t i = name.size(); i < width; ++i)
        stream.writeU8(0);
}

int findName(std::span<const std::string> list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace torvanel
