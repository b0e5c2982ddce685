// The rewriting of MAPINFO, ZMAPINFO and UMAPINFO for maps of their input that are
// written under new names. Rewritten are the map a definition is for (the `map` header,
// and `episode`, which names the map an episode starts on) and the maps it leads to
// (`next`, and `secretnext` or UMAPINFO's `nextsecret`), in the old syntax (words on
// lines) and in the new one (blocks in braces, values after "="), quoted or not.
// Clusters, music and everything else are left as they are. Any other mention of an
// old name (a key this does not know, a map given by number) is not rewritten and comes
// back in `left`.
#pragma once

#include <string_view>
#include <vector>

#include "maprewrite.h"

namespace torvanel {

// MAPINFO and ZMAPINFO, both syntaxes. A level name looked up by a key that the
// input's DEHACKED renamed (`keys`, as rewriteDehacked gives them) follows the key.
RewrittenText rewriteMapinfo(std::string_view text, const MapRenames& renames,
                             const std::map<std::string, std::string>& keys = {});

// UMAPINFO, entry by entry as the UMAPINFO list reads them; one it cannot read comes
// back unchanged.
RewrittenText rewriteUmapinfo(std::string_view text, const MapRenames& renames);

} // namespace torvanel
