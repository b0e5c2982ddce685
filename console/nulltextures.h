// The names that serve as the null texture: the engine never draws the first texture
// of TEXTURE1, so sorting keeps one of these in front. Membership is tested with
// findName (exact, case-sensitive).
#pragma once

#include <array>
#include <string>

namespace torvanel {

extern const std::array<std::string, 4> nullTextureNames;

// Whether `name` is one of nullTextureNames.
bool isNullTexture(const std::string& name);

} // namespace torvanel
