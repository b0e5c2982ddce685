#include "console.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace torvanel;

TEST(Console, ColouredLinesAreResetAndPlainLinesUntouched) {
    std::ostringstream tty;
    Console coloured(tty, true);
    coloured.writeColored(Color::lightRed, "Overwriting %s:%s", {"SS", "TROOA1"});
    coloured.writeColored(Color::none, "Sorting...");
    coloured.writeColored(Color::lightGreen, "Done %s", {"x"});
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
    EXPECT_EQ(colorSequence(static_cast<Color>(1)), "\x1b[34m"); // blue without intensity
    EXPECT_EQ(colorSequence(static_cast<Color>(6)), "\x1b[33m"); // red and green
}

TEST(Console, FormatFillsPlaceholdersInOrder) {
    EXPECT_EQ(format("%s, version %d.%d.%d beta", {"Torvanel", "2", "2", "1"}), "Torvanel, version 2.2.1 beta");
    EXPECT_EQ(format("100% %s %x", {"sure"}), "100% sure %x");
    EXPECT_EQ(format("%s and %s", {"one"}), "one and %s");
}
