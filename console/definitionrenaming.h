// Map definitions follow their maps: once the maps of an input are named, the input's
// MAPINFO, ZMAPINFO, UMAPINFO and DEHACKED lumps are rewritten for the maps it renamed
// (mapinforewrite.h, dehackedrewrite.h), in that input and before anything joins or
// replaces them, so that each definition meets the others under its map's new name. A
// rewritten lump takes the place of the input's lump and still stands for it in the
// report. References nothing rewrites (a rewrite's leftovers, a map named in a script
// or another text lump) are findings naming the lump and the line.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "maplist.h"
#include "outputchecks.h"
#include "wad.h"

namespace torvanel {

struct DefinitionRenaming {
    std::vector<CheckFinding> findings; // of kind CheckKind::mapReference
    // The new names of renamed maps whose own definitions give their music, their sky.
    std::set<std::string> music;
    std::set<std::string> sky;
};

// `renamings`: those of the maps of `wad`, whose path is `path`.
DefinitionRenaming renameMapDefinitions(WAD& wad, const std::string& path,
                                        const std::vector<MapRenaming>& renamings);

} // namespace torvanel
