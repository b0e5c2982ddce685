// The configuration's program tree for the tests of where the file lives: a
// program folder as a package installs it, with the shipped torvanel.cfg.
#pragma once

#include "modConfig.h"
#include "wadfixture.h"

#include <filesystem>
#include <string>

namespace fixture {

inline const std::string Shipped = "LastIWAD\t/usr/share/games/doom/freedoom2.wad\r\nMergeMaps\t1\r\n";

// A program tree as a package installs it: bin/ without a configuration and
// share/torvanel/ with the shipped one; home/ for the per-user folder.
struct Tree {
    TempDir dir;
    std::string bin = dir.File("usr/bin"), shared = dir.File("usr/share/torvanel"), user = dir.File("home/torvanel");

    Tree() {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(shared);
        dir.Write("usr/share/torvanel/torvanel.cfg", textBytes(Shipped));
    }
    std::string Choose(const std::string& Program) const { return ChooseConfigFile(Program, {shared}, user); }
};

}  // namespace fixture
