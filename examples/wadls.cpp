// Lists what a WAD holds: one line per directory entry, with its size.
#include <cstdio>
#include <exception>

#include "wad.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wadls <file.wad>\n");
        return 2;
    }
    try {
        // The constructor checks the whole file, so a bad one throws before any line is printed.
        torvanel::WAD wad(argv[1]);
        std::printf("%s: %s, %d lumps\n", argv[1], wad.type() == torvanel::WADType::iwad ? "IWAD" : "PWAD",
                    wad.lumpCount());
        // The visitor returns nothing, so the walk runs to the end; duplicate names each get their
        // own line.
        wad.lumps().forEachAt([](const torvanel::LumpRef& lump, uint32_t pos) {
            std::printf("%5u  %-8s %8u\n", pos, lump->name().c_str(), lump->size());
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
