/*
 * Supplies the names that isTextLumpName copies into its index once, on its first call.
 */
#include "textlumps.h"

namespace torvanel {

// The size must match the header's; with fewer than 41 names this still compiles, and empty
// strings fill the end.
const std::array<std::string, 41> textLumpNames = {
    "DMXGUS",   "MAPINFO",  "ANIMDEFS", "SNDINFO",  "SNDSEQ",   "ALTHUDCF", "CVARINFO", "DECALDEF", "DECORATE",
    "DEHSUPP",  "FSGLOBAL", "FONTDEFS", "GAMEINFO", "GLDEFS",   "KEYCONF",  "LANGUAGE", "LOADACS",  "LOCKDEFS",
    "MENUDEF",  "MODELDEF", "MUSINFO",  "PALVERS",  "REVERBS",  "S_SKIN",   "SBARINFO", "SCRIPTS",  "SECRETS",
    "TEAMINFO", "TERRAIN",  "TEXTCOLO", "TEXTURES", "VOXELDEF", "XHAIRS",   "X11R6RGB", "ZMAPINFO", "ANCRINFO",
    "BOTINFO",  "CMPGNINF", "SECTINFO", "SKININFO", "DD_DEFNS",
};

} // namespace torvanel
