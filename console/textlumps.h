// The fixed table of lump names that hold definitions in plain text and are joined,
// not replaced, when several inputs carry them. Membership is exact and case-sensitive
// (`findName`); the order of the table means nothing.
#pragma once

#include <array>
#include <string>

namespace torvanel {

extern const std::array<std::string, 41> textLumpNames;

} // namespace torvanel
