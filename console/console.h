// Progress lines on the standard output, and the one place that chooses their colour:
// a warning (something is replaced, or went wrong) is light red, a notice (something is
// merged, kept apart or switched on) light green, progress has no colour. Colour is
// shown with the terminal's own escape sequences, and only when the standard output is
// a terminal and NO_COLOR is not set: output redirected to a file or a pipe holds the
// plain lines and nothing else; a terminal that says it is dumb (TERM=dumb) gets none
// either. Each coloured line ends by putting the terminal's default attributes back.
// The standard error is never coloured. A quiet console (--quiet) writes warnings
// alone: notices and progress are dropped.
//
// A message is a format with "%s" placeholders and its arguments. The arguments carry
// names and paths from the inputs and the command line, so each goes through
// `printable`: a lump name with an escape byte in it cannot reset or recolour the
// terminal, and a name with a newline cannot split its line. The format itself is the
// program's own text and is written as it is; texts of several lines (help, licence)
// go to `out()` unchanged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "format.h"

namespace torvanel {

// The text with every byte below 32, and 127, written as a "\x1b" style escape (two
// lower-case hex digits); every other byte, 128 and above included, as it is. Applying
// it twice changes nothing more than applying it once.
std::string printable(std::string_view text);

// The foreground bits of a character attribute.
enum class ColorBits : uint16_t { blue = 1, green = 2, red = 4, intensity = 8 };

// A complete character attribute, or `none` for "leave the attributes alone".
enum class Color : uint16_t { none = 0xFFFF, lightGreen = 10, lightRed = 12 };

// The escape sequence that selects the attribute's foreground colour.
std::string colorSequence(Color color);

class Console {
public:
    using Args = std::initializer_list<std::string_view>;

    Console(std::ostream& out, bool colors) : out_(out), colors_(colors) {}

    bool colors() const { return colors_; }
    bool quiet() const { return quiet_; }
    void setQuiet(bool quiet) { quiet_ = quiet; }
    // Whether each line is flushed as soon as it is written (the default). A file or a
    // pipe can take the warnings and notices in large writes instead; a progress line
    // still flushes them and itself, so a run ended by a signal has written all but the
    // lines of its last step. The standard error and input are tied to the standard
    // output, so an error or a question still follows every line written before it.
    void setFlushEachLine(bool flush) { flushEachLine_ = flush; }
    // For uncoloured text that is not one line, such as the help text.
    std::ostream& out() { return out_; }

    // Something is replaced, or went wrong: light red. Written when quiet too.
    void warn(std::string_view fmt, Args args = {}) { writeColored(Color::lightRed, fmt, args); }
    // Something is merged, kept apart or switched on: light green.
    void notice(std::string_view fmt, Args args = {}) {
        if (!quiet_)
            writeColored(Color::lightGreen, fmt, args);
    }
    // The run's progress: no colour.
    void progress(std::string_view fmt, Args args = {}) {
        if (!quiet_)
            writeColored(Color::none, fmt, args);
    }

    // Writes the text and a newline in the colour, flushed unless told otherwise. The
    // text is written as it is given: it must be the program's own.
    void writeColored(Color color, std::string_view text);
    // Writes the formatted line, each argument through `printable`.
    void writeColored(Color color, std::string_view fmt, Args args);

private:
    std::ostream& out_;
    bool colors_;
    bool quiet_ = false;
    bool flushEachLine_ = true;
};

// Whether colour sequences belong on the standard output: it is a terminal, the
// environment has no (non-empty) NO_COLOR, and TERM is not "dumb".
bool standardOutputWantsColor();

// Whether the path names a terminal (on Windows, a console), which would show a WAD's
// bytes instead of keeping them. Only a character device is opened to find out, and
// only to ask; anything that cannot be opened is no terminal.
bool isTerminal(const std::string& path);

// The console of the program: the standard output, coloured when it wants colour, and
// flushed line by line only when it is a terminal, where someone watches the lines come:
// a run that warns of thousands of textures would otherwise spend most of its time
// handing the system one line at a time.
Console initConsole();

} // namespace torvanel
