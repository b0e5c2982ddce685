// The rewriting of a DEHACKED lump for maps of its input that are written under new
// names: the level names of the BEX [STRINGS] section (HUSTR_n, PHUSTR_n, THUSTR_n and
// HUSTR_ExMy, the key taking the new map's number) and the [PARS] lines ("par 1 30",
// "par 1 1 30"). A classic Text block that replaces a level name ("level 1: ...",
// "E1M1: ...") is tied to its slot's string and cannot follow the map; nor can a level
// name or par time of a slot that has none (MAP33 and up, E5 and up, slot 10 and up):
// both come back in `left`. The level-name keys renamed come back in `keys`.
#pragma once

#include <string_view>
#include <vector>

#include "maprewrite.h"

namespace torvanel {

RewrittenText rewriteDehacked(std::string_view text, const MapRenames& renames);

} // namespace torvanel
