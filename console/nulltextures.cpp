/*
 * Answers membership from the index findName returns: zero or above means a match.
 */
#include "nulltextures.h"

#include "util.h"

namespace torvanel {

const std::array<std::string, 4> nullTextureNames = {"AASTINKY", "AASHITTY", "BADPATCH", "ABADONE"};

bool isNullTexture(const std::string& name) { return findName(nullTextureNames, name) >= 0; }

} // namespace torvanel
