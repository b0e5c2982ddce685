// Coloured progress lines on the standard output. Notices are light green, warnings
// light red. Colour is shown with the terminal's own escape sequences, and only when
// the standard output is a terminal and NO_COLOR is not set: output redirected to a file
// or a pipe holds the plain lines and nothing else. Each coloured line ends by putting
// the terminal's default attributes back. The standard error is never coloured.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "format.h"

namespace torvanel {

// The foreground bits of a character attribute.
enum class ColorBits : uint16_t { blue = 1, green = 2, red = 4, intensity = 8 };

// A complete character attribute, or `none` for "leave the attributes alone".
enum class Color : uint16_t { none = 0xFFFF, lightGreen = 10, lightRed = 12 };

// The escape sequence that selects the attribute's foreground colour.
std::string colorSequence(Color color);

class Console {
public:
    Console(std::ostream& out, bool colors) : out_(out), colors_(colors) {}

    bool colors() const { return colors_; }
    // For uncoloured text that is not one line, such as the help text.
    std::ostream& out() { return out_; }

    // Writes the text and a newline, flushed, in the colour.
    void writeColored(Color color, std::string_view text);
    void writeColored(Color color, std::string_view fmt, std::initializer_list<std::string_view> args) {
        writeColored(color, format(fmt, args));
    }

private:
    std::ostream& out_;
    bool colors_;
};

// Whether colour sequences belong on the standard output: it is a terminal and the
// environment has no (non-empty) NO_COLOR.
bool standardOutputWantsColor();

// The console of the program: the standard output, coloured when it wants colour.
Console initConsole();

} // namespace torvanel
