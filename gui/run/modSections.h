// modSections: the destination, section by section, before it is written.
//
// DestinationSections lays out what the merge writes, in this order and each
// only under its condition: the patch, flat and sprite namespaces (a merged
// kind with an entry not from the IWAD); PNAMES, TEXTURE1 and the IWAD's
// texture lumps carried again (clsTextureList::CarryIWADTextures), whenever
// textures are written or patches are; the maps with their MAPINFO; then the
// lumps "Carry every other lump" takes. Whenever TEXTURE1 is written, the
// PNAMES before it holds what its patch numbers index: the merged patch list
// (patches merged) or the IWAD's PNAMES, then every other patch name a
// texture uses, in order of first use. A carried TEXTURE1 or TEXTURE2 is
// numbered against that PNAMES too (a PNAMES is written for them when
// nothing else asks for one, starting from the IWAD's), and a carried PNAMES
// gives way to it.
//
// Each section knows how many lumps it adds, so the plan can count the
// destination's directory before a byte is written; the numbering is done
// while the sections are laid out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class clsWAD;
struct clsMerged;
struct clsMergeKinds;
struct clsRunInputs;

struct clsSection {
    std::string What;  // the log line, "Writing patches..."
    std::int32_t Lumps = 0;
    std::function<void(clsWAD& Dest)> Write;
};

std::vector<clsSection> DestinationSections(clsMerged& Merged, const clsRunInputs& Inputs,
                                            const clsMergeKinds& Kinds);
std::int32_t LumpCount(const std::vector<clsSection>& Sections);
