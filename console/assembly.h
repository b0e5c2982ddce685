// Assembling the output of a merge from its lists, in the output's fixed order: loose
// lumps, text lumps, ANIMATED, SWITCHES, TEXTURE1 and PNAMES (and, over an IWAD with a
// TEXTURE2, that TEXTURE2 renumbered), maps, namespaces. Each entry's part of the output is
// noted for the report, and two names of one part that are written the same are
// pointed out.
#pragma once

#include "console.h"
#include "merge.h"
#include "options.h"

namespace torvanel {

void assemble(const Options& options, Merge& merge, Console& console);

} // namespace torvanel
