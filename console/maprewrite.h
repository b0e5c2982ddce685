// What the rewriting of map definitions shares: the renamings of one input, what a
// rewrite gives back, and the tokens of the brace-and-string syntax of MAPINFO,
// ZMAPINFO and UMAPINFO, which also finds map names in scripts and other text lumps.
//
// Every function here is pure: text in, text and findings out. Lump data is bytes;
// no character set is applied, and every byte that is not rewritten comes back as it
// was.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvanel {

// One map of an input written under another name; both upper case ("MAP01", "MAP17").
struct MapRename {
    std::string from;
    std::string to;
};

// A reference to a renamed map that is not rewritten: the 1-based line and its text.
struct UnrewrittenReference {
    uint32_t line = 0;
    std::string text;
    std::string map; // the old name it names
    bool operator==(const UnrewrittenReference&) const = default;
};

struct RewrittenText {
    std::string text;
    std::vector<UnrewrittenReference> left;
    // The new names of the renamed maps whose definition gives their music, their sky.
    std::set<std::string> music;
    std::set<std::string> sky;
    // The string keys renamed with their maps (DEHACKED's "HUSTR_1" to "HUSTR_17"),
    // upper-cased.
    std::map<std::string, std::string> keys;
};

// The renamings of one input, found by their old names, ignoring case.
class MapRenames {
public:
    MapRenames(std::vector<MapRename> renames); // NOLINT: a list reads as its renamings

    // The renaming of the map `name`, or null.
    const MapRename* find(std::string_view name) const;
    // The renaming of the MAPxx whose number is `number`, or null.
    const MapRename* findMapNumber(int number) const;

private:
    std::vector<MapRename> list_;
    std::unordered_map<std::string, size_t> byName_;
    std::unordered_map<int, size_t> byMapNumber_;
};

// `length` bytes at `offset` of a text that are to read `with`.
struct TextReplacement {
    size_t offset = 0;
    size_t length = 0;
    std::string with;
};

// The text with its replacements made, which must not overlap; their order is free.
std::string replaced(std::string_view text, std::vector<TextReplacement> replacements);

// A token of the brace-and-string syntax: a word, a quoted string (its `text` without
// the quotes) or one of the symbols { } = , ( ) ;.
struct DefinitionToken {
    enum class Kind { word, string, symbol } kind = Kind::word;
    std::string_view text;
    size_t offset = 0; // of `text` in the whole
    uint32_t line = 1;
};

// The tokens of `text`, comments left out: // and /* */, and ; to the end of the line
// when `semicolonComments` is set (the old MAPINFO syntax). An unclosed string or
// comment runs to the end.
std::vector<DefinitionToken> definitionTokens(std::string_view text, bool semicolonComments);

// The whole line `line` (1-based) of `text`, without its line break and surrounding
// spaces.
std::string lineOf(std::string_view text, uint32_t line);

// The maps that MAPINFO, ZMAPINFO or UMAPINFO text makes reachable, upper-cased: those
// a `next`, `secretnext` or `nextsecret` leads to, and those an episode starts on (an
// `episode` header, or an `episode` key inside a map's entry).
std::set<std::string> mapsLedTo(std::string_view text);

// Every line of `text` where a word or quoted string is the old name of a renamed map:
// references in a script or another lump that nothing rewrites.
std::vector<UnrewrittenReference> findMapReferences(std::string_view text, const MapRenames& renames);

} // namespace torvanel
