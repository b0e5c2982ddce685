// The two small inputs that the file-safety tests merge (Linux and Windows alike), and
// the names their merge holds: a loose lump each and a flat each in one namespace.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "wadbuilder.h"

inline void writeSafetyInputs(const std::filesystem::path& folder) {
    using namespace testwad;
    WadBuilder().lump("PLAYPAL", filled(4, 1)).marker("FF_START").lump("FLAT1", filled(8, 1)).marker("FF_END")
        .write(folder / "a.wad");
    WadBuilder().lump("COLORMAP", filled(4, 2)).marker("FF_START").lump("FLAT2", filled(8, 2)).marker("FF_END")
        .write(folder / "b.wad");
}

inline const std::vector<std::string> kSafetyMerged{"PLAYPAL", "COLORMAP", "FF_START", "FLAT1", "FLAT2", "F_END"};
