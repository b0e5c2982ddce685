/*
 * Checks how console text is built, coloured and made harmless to a terminal, first in memory and
 * then through the real program. The in-process tests hand Console a string stream and a colour
 * switch, then compare the exact bytes written. Placeholders are filled by format, control bytes
 * in arguments are escaped as printable does it, and colorSequence supplies the codes put around a
 * line. The last test runs the executable through a pipe and on a terminal, because its output
 * differs between the two.
 */
#include "console.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "process.h"
#include "wadbuilder.h"

using namespace torvanel;

TEST(Console, ColouredLinesAreResetAndPlainLinesUntouched) {
    std::ostringstream tty;
    Console coloured(tty, true);
    coloured.writeColored(Color::lightRed, "Overwriting %s:%s", {"SS", "TROOA1"});
    coloured.writeColored(Color::none, "Sorting...");
    coloured.writeColored(Color::lightGreen, "Done %s", {"x"});
    // The reset comes before the newline, so the colour never runs into the next line. Color::none
    // writes neither a sequence nor a reset, even with colours on.
    EXPECT_EQ(tty.str(), "\x1b[91mOverwriting SS:TROOA1\x1b[0m\nSorting...\n\x1b[92mDone x\x1b[0m\n");

    std::ostringstream file;
    Console plain(file, false);
    plain.writeColored(Color::lightRed, "Overwriting %s:%s", {"SS", "TROOA1"});
    plain.writeColored(Color::lightGreen, "Notice");
    EXPECT_EQ(file.str(), "Overwriting SS:TROOA1\nNotice\n");
}

TEST(Console, SequencesFollowTheAttributeBits) {
    EXPECT_EQ(colorSequence(Color::lightGreen), "\x1b[92m");
    EXPECT_EQ(colorSequence(Color::lightRed), "\x1b[91m");
    // The attribute bits are blue 1, green 2 and red 4, while ANSI counts red 1, green 2 and blue
    // 4, so red and blue swap. Attribute 1 becomes 30 + 4 = 34, and 6, red with green, becomes 30
    // + 1 + 2 = 33.
    EXPECT_EQ(colorSequence(static_cast<Color>(1)), "\x1b[34m"); // blue without intensity
    EXPECT_EQ(colorSequence(static_cast<Color>(6)), "\x1b[33m"); // red and green
}

TEST(Console, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(format("%s, version %d.%d.%d beta", {"Torvanel", "2", "2", "1"}), "Torvanel, version 2.2.1 beta");
    // A percent sign that starts no known placeholder is copied as it is and uses up no argument.
    EXPECT_EQ(format("100% %s %x", {"sure"}), "100% sure %x");
    // When the arguments run out, the remaining placeholder stays visible in the text.
    EXPECT_EQ(format("%s and %s", {"one"}), "one and %s");
}

TEST(Console, PrintableEscapesControlBytesOnly) {
    struct Case {
        std::string text, shown;
    };
    // The split literals keep the c out of the hex escape, which would otherwise swallow it. The
    // explicit length of 3 keeps the zero byte, where a plain C string would end. Bytes from 0x80
    // up pass unchanged, so UTF-8 names stay readable.
    const Case cases[] = {
        {"\x1b" "c", "\\x1bc"},
        {std::string("A\0B", 3), "A\\x00B"},
        {"\n\r\t\x1f", "\\x0a\\x0d\\x09\\x1f"},
        {"DEL\x7f", "DEL\\x7f"},
        {" ~AZaz09_[]\\", " ~AZaz09_[]\\"},
        {"\x80LUMP\xff\xc3\xa9", "\x80LUMP\xff\xc3\xa9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
        // Escaping twice must change nothing more, which holds because the backslash itself is not
        // escaped.
        EXPECT_EQ(printable(printable(c.text)), c.shown) << c.shown;
    }
}

TEST(Console, EachKindOfMessageHasItsColourAndEscapesItsArguments) {
    for (bool colors : {true, false}) {
        SCOPED_TRACE(colors);
        std::ostringstream out;
        Console console(out, colors);
        console.warn("Overwriting loose lump %s", {"\x1b" "c"});
        console.notice("Merging text lump %s", {"A\nB"});
        console.progress("Adding %s...", {"in\x1b[2J.wad"});
        console.progress("Sorting...");
        const std::string red = colors ? colorSequence(Color::lightRed) : "";
        const std::string green = colors ? colorSequence(Color::lightGreen) : "";
        const std::string reset = colors ? "\x1b[0m" : "";
        // Escaping applies to arguments whether or not colours are on; progress lines get no
        // colour in either case.
        EXPECT_EQ(out.str(), red + "Overwriting loose lump \\x1bc" + reset + "\n" + green + "Merging text lump A\\x0aB" +
                                 reset + "\nAdding in\\x1b[2J.wad...\nSorting...\n");
    }
    // A text of the program's own, such as the help, goes out as it is, lines and all.
    std::ostringstream out;
    Console console(out, false);
    console.writeColored(Color::none, "two\nlines");
    EXPECT_EQ(out.str(), "two\nlines\n");
}

#ifndef _WIN32 // Windows file names cannot hold control bytes, and the test needs a terminal
TEST(Console, NamesAndPathsReachTheTerminalEscaped) {
    testwad::TempDir dir;
    const std::string input = "in\x1b[2J.wad";
    // Both inputs hold the same loose lump, so the merge has to print its name in an overwrite
    // warning.
    testwad::WadBuilder().lump("\x1b" "c", "1").write(dir / "a.wad");
    testwad::WadBuilder().lump("\x1b" "c", "2").write(dir / input);

    testproc::Run launch;
    launch.args = {TORVANEL_EXE, "a.wad", input, "-o", "out.wad", "-w"};
    launch.cwd = dir.path();
    // A NO_COLOR inherited from the caller's environment could otherwise decide whether the
    // terminal run is coloured.
    launch.unsetEnv = {"NO_COLOR"};
    testproc::Result pipe = testproc::run(launch);
    ASSERT_EQ(pipe.status, 0) << pipe.err;
    EXPECT_NE(pipe.out.find("\nAdding in\\x1b[2J.wad...\n"), std::string::npos) << pipe.out;
    EXPECT_NE(pipe.out.find("\nOverwriting loose lump \\x1bc\n"), std::string::npos) << pipe.out;
    EXPECT_EQ(pipe.out.find('\x1b'), std::string::npos);

    // On a terminal the warning is coloured, and the only escape bytes are the colour's.
    testproc::Result tty = testproc::runInTerminal(launch);
    ASSERT_EQ(tty.status, 0);
    // The terminal turns each newline into a carriage return and newline, hence \r\n here but a
    // bare \n through the pipe.
    EXPECT_NE(tty.out.find("\x1b[91mOverwriting loose lump \\x1bc\x1b[0m\r\n"), std::string::npos) << tty.out;
    EXPECT_NE(tty.out.find("\r\nAdding in\\x1b[2J.wad...\r\n"), std::string::npos) << tty.out;
    // Escape bytes as such are expected here because of the colours, so the two raw sequences from
    // the names are looked for instead: ESC c resets a terminal and ESC [2J clears its screen.
    EXPECT_EQ(tty.out.find("\x1b" "c"), std::string::npos);
    EXPECT_EQ(tty.out.find("\x1b[2J"), std::string::npos);
}
#endif
