// The words of the merge report: the section an output entry belongs to, the reason an
// input lump reached no entry, and the kind of a check's finding. Each is an enum whose
// values the code names and compares; `name` gives the word the report writes, from
// one table per enum, in the enum's order. With them, what the merge notes for the
// report in those words: an entry's part and a check's finding.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "wad.h"

namespace torvanel {

// Which part of the output an entry belongs to. A map's and a namespace's entries also
// name the map or the namespace.
enum class Section { loose, text, animated, switches, textures, pnames, map, ns };

// Why an input lump reached no output entry.
enum class DropReason {
    replaced,              // by a later lump of the same name
    identical,             // to a lump already kept
    replacedFrame,         // a sprite lump whose frame and rotation a later input's replaces
    inputMarker,           // the output writes its own markers
    emptyOutsideNamespace, // an empty lump outside any namespace
    unusedPatch,           // a patch no texture uses
    noTextures,            // a texture table, when the merge has no textures
    emptyTable,            // an ANIMATED or SWITCHES whose merged table is empty
};

// What a check of the output found.
enum class CheckKind {
    lumpLimit,
    spriteFrame,
    animationRange,
    nameClash,
    missingPatch,
    missingTexture,
    missingFlat,
    dehackedDropped,
    dehackedField,
    umapinfoMissing,
    mapReference,  // a renamed map still named by a definition lump
    unreachableMap,
    slotMusic,
    slotSky,
};

namespace reportterms {

inline constexpr std::array<std::string_view, 8> sections = {
    "loose", "text", "animated", "switches", "textures", "pnames", "map", "namespace"};

inline constexpr std::array<std::string_view, 8> dropReasons = {
    "replaced",    "identical",   "replaced-frame", "input-marker", "empty-outside-namespace",
    "unused-patch", "no-textures", "empty-table"};

inline constexpr std::array<std::string_view, 14> checkKinds = {
    "lump-limit",       "sprite-frame",     "animation-range", "name-clash",     "missing-patch",
    "missing-texture",  "missing-flat",     "dehacked-dropped", "dehacked-field", "umapinfo-missing",
    "map-reference",    "unreachable-map",  "slot-music",      "slot-sky"};

// A table holds one word per value: the last value is the table's last word.
static_assert(static_cast<size_t>(Section::ns) + 1 == sections.size());
static_assert(static_cast<size_t>(DropReason::emptyTable) + 1 == dropReasons.size());
static_assert(static_cast<size_t>(CheckKind::slotSky) + 1 == checkKinds.size());

} // namespace reportterms

constexpr std::string_view name(Section section) { return reportterms::sections[static_cast<size_t>(section)]; }
constexpr std::string_view name(DropReason reason) {
    return reportterms::dropReasons[static_cast<size_t>(reason)];
}
constexpr std::string_view name(CheckKind kind) { return reportterms::checkKinds[static_cast<size_t>(kind)]; }

// The part of the output an entry belongs to.
struct ReportPart {
    Section section;
    std::string group;        // the map's or the namespace's name; empty for the other sections
    std::string renamed = {}; // a renamed map's new name; its group is the name in its input
};

// What a check found: its kind, a message, the input lumps it is about, and what to do
// about it, as a sentence ("Merge with --sprite-frames=true ..."); the remedy is empty
// (null in the report) when the merge has nothing to offer.
struct CheckFinding {
    CheckKind kind;
    std::string message;
    std::vector<LumpOrigin> lumps;
    std::string remedy;
};

} // namespace torvanel
