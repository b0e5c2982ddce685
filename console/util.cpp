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

std::string readName(ReadStream& stream, size_t width) {
    std::vector<uint8_t> field(width, 0);
    stream.readBlock(field.data(), width);
    size_t length = 0;
    while (length < width && field[length] != 0)
        ++length;
    return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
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
    const std::string written = writtenName(name);
    for (size_t i = 0; i < width; ++i)
        stream.writeU8(i < written.size() ? static_cast<uint8_t>(written[i]) : 0);
}

int findName(std::span<const std::string> list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace torvanel
