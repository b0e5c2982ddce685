// The words of the merge report: the section an output entry belongs to, the reason an
// input lump reached no entry, and the kind of a check's finding. Each is an enum whose
// values the code names and compares; `nameOf` gives the word the report writes, from
// one table per enum, in the enum's order. With them, what the merge notes for the
// report in those words: an entry's part and a check's finding.
#pragma once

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

// One row of a name table: a value and the word the report writes for it.
template <typename Value>
struct Term {
    Value value;
    std::string_view word;
};

inline constexpr Term<Section> sections[] = {
    {Section::loose, "loose"},       {Section::text, "text"},         {Section::animated, "animated"},
    {Section::switches, "switches"}, {Section::textures, "textures"}, {Section::pnames, "pnames"},
    {Section::map, "map"},           {Section::ns, "namespace"},
};

inline constexpr Term<DropReason> dropReasons[] = {
    {DropReason::replaced, "replaced"},
    {DropReason::identical, "identical"},
    {DropReason::replacedFrame, "replaced-frame"},
    {DropReason::inputMarker, "input-marker"},
    {DropReason::emptyOutsideNamespace, "empty-outside-namespace"},
    {DropReason::unusedPatch, "unused-patch"},
    {DropReason::noTextures, "no-textures"},
    {DropReason::emptyTable, "empty-table"},
};

inline constexpr Term<CheckKind> checkKinds[] = {
    {CheckKind::lumpLimit, "lump-limit"},
    {CheckKind::spriteFrame, "sprite-frame"},
    {CheckKind::animationRange, "animation-range"},
    {CheckKind::nameClash, "name-clash"},
    {CheckKind::missingPatch, "missing-patch"},
    {CheckKind::missingTexture, "missing-texture"},
    {CheckKind::missingFlat, "missing-flat"},
    {CheckKind::dehackedDropped, "dehacked-dropped"},
    {CheckKind::dehackedField, "dehacked-field"},
    {CheckKind::umapinfoMissing, "umapinfo-missing"},
    {CheckKind::mapReference, "map-reference"},
    {CheckKind::unreachableMap, "unreachable-map"},
    {CheckKind::slotMusic, "slot-music"},
    {CheckKind::slotSky, "slot-sky"},
};

// A table is looked up by value: row i must be the value i, with a word, and the last
// row the enum's last value.
template <typename Value, size_t count>
constexpr bool indexedByValue(const Term<Value> (&table)[count], Value last) {
    for (size_t i = 0; i < count; ++i)
        if (static_cast<size_t>(table[i].value) != i || table[i].word.empty())
            return false;
    return table[count - 1].value == last;
}
static_assert(indexedByValue(sections, Section::ns));
static_assert(indexedByValue(dropReasons, DropReason::emptyTable));
static_assert(indexedByValue(checkKinds, CheckKind::slotSky));

} // namespace reportterms

constexpr std::string_view nameOf(Section section) { return reportterms::sections[static_cast<size_t>(section)].word; }
constexpr std::string_view nameOf(DropReason reason) {
    return reportterms::dropReasons[static_cast<size_t>(reason)].word;
}
constexpr std::string_view nameOf(CheckKind kind) {
    return reportterms::checkKinds[static_cast<size_t>(kind)].word;
}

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
