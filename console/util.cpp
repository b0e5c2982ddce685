#include "util.h"

#include <cctype>

#include <cstring>
#include <vector>

namespace torvanel {

std::string upperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

namespace {

// Name fields are 8 or 9 bytes wide: they fit here without allocating.
constexpr size_t kFieldOnStack = 16;

} // namespace

std::string readName(ReadStream& stream, size_t width) {
    uint8_t onStack[kFieldOnStack] = {};
    std::vector<uint8_t> onHeap;
    uint8_t* field = onStack;
    if (width > kFieldOnStack) {
        onHeap.assign(width, 0);
        field = onHeap.data();
    }
    stream.readBlock(field, width);
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(field), length);
}

std::string writtenName(const std::string& name) {
    std::string written = name;
    for (char& c : written)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    return written;
}

void writeName(WriteStream& stream, const std::string& name, size_t width) {
    // A name wider than its field would shift everything after it.
    uint8_t onStack[kFieldOnStack];
    std::vector<uint8_t> onHeap;
    uint8_t* field = onStack;
    if (width > kFieldOnStack) {
        onHeap.resize(width);
        field = onHeap.data();
    }
    for (size_t i = 0; i < width; ++i) {
        const uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        field[i] = c >= 128 ? '?' : c;
    }
    stream.writeBlock(field, width);
}

int findName(std::span<const std::string> list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace torvanel
