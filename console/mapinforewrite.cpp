/*
 * Rewrites map names inside definition text by splitting it into tokens, noting which stretches to
 * replace, and applying all replacements to the original text at once, so layout and comments
 * survive. One walk over the tokens serves both formats, steered by a table of keywords for each.
 * MAPINFO text goes through it whole, while UMAPINFO text goes through entry by entry and is
 * stitched together again. Mentions that cannot be rewritten are gathered with their line numbers,
 * next to the renamed maps that set their own music or sky.
 */
#include "mapinforewrite.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>

#include "umapinfo.h"
#include "util.h"

namespace torvanel {

namespace {

// The words are matched against upper-cased tokens, so each must be written here in upper case or
// it never matches.
struct Dialect {
    bool semicolonComments;
    std::initializer_list<std::string_view> headers; // keys followed by the map they are for
    std::initializer_list<std::string_view> leadsTo;  // keys followed by the map they lead to
    std::initializer_list<std::string_view> music;
    std::initializer_list<std::string_view> sky;
    std::initializer_list<std::string_view> otherBlocks; // top-level definitions of other things
};

const Dialect mapinfo{
    true,
    {"MAP", "EPISODE"},
    {"NEXT", "SECRETNEXT"},
    {"MUSIC"},
    {"SKY1", "SKYBOX"},
    {"DEFAULTMAP", "ADDDEFAULTMAP", "GAMEDEFAULTS", "CLUSTERDEF", "SKILL", "GAMEINFO", "INTERMISSION", "AUTOMAP",
     "AUTOMAP_OVERLAY", "DOOMEDNUMS", "SPAWNNUMS", "CONVERSATIONIDS", "DAMAGETYPE", "INCLUDE"},
};

// UMAPINFO's entries are the UMAPINFO list's (umapinfo.h); this is what is rewritten
// within one.
const Dialect umapinfo{
    false, {"MAP"}, {"NEXT", "NEXTSECRET"}, {"MUSIC"}, {"SKYTEXTURE"}, {},
};

// Only a token of kind word can be a key; a token of another kind with the same text is taken as a
// value.
bool isOneOf(const DefinitionToken& token, std::initializer_list<std::string_view> words) {
    if (token.kind != DefinitionToken::Kind::word)
        return false;
    const std::string word = upperCase(token.text);
    return std::find(words.begin(), words.end(), word) != words.end();
}

bool isSymbol(const DefinitionToken& token, char c) {
    return token.kind == DefinitionToken::Kind::symbol && token.text[0] == c;
}

bool isNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Walks the tokens once, keeping the brace depth and the renamed map whose definition it is in.
// The order of the branches matters: known keys come first, and what falls through to the last one
// is checked as a stray mention of an old name.
RewrittenText rewrite(std::string_view text, const MapRenames& renames, const Dialect& dialect,
                      const std::map<std::string, std::string>& keys = {}) {
    const std::vector<DefinitionToken> tokens = definitionTokens(text, dialect.semicolonComments);
    RewrittenText result;
    std::vector<bool> handled(tokens.size(), false);
    std::vector<TextReplacement> replacements;
    auto leave = [&](const DefinitionToken& token, const std::string& map) {
        UnrewrittenReference reference{token.line, lineOf(text, token.line), map};
        if (result.left.empty() || result.left.back() != reference)
            result.left.push_back(std::move(reference));
    };
    // A map named after a key: rewritten when it was renamed; a number that stands for a
    // renamed MAPxx cannot be told from one that does not, and is left.
    auto nameAt = [&](size_t k) {
        // A symbol is not marked as handled, so a brace standing where a name was expected still
        // counts towards the depth.
        if (k >= tokens.size() || tokens[k].kind == DefinitionToken::Kind::symbol)
            return static_cast<const MapRename*>(nullptr);
        handled[k] = true;
        const DefinitionToken& token = tokens[k];
        if (const MapRename* rename = renames.find(token.text)) {
            replacements.push_back({token.offset, token.text.size(), rename->to});
            return rename;
        }
        // At most four digits keeps std::stoi within range, whatever number the text holds.
        if (token.kind == DefinitionToken::Kind::word && isNumber(token.text) && token.text.size() <= 4)
            if (const MapRename* byNumber = renames.findMapNumber(std::stoi(std::string(token.text))))
                leave(token, byNumber->from);
        return static_cast<const MapRename*>(nullptr);
    };

    std::optional<std::string> current; // the new name of the renamed map being defined
    int depth = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const DefinitionToken& token = tokens[k];
        if (isSymbol(token, '{')) {
            ++depth;
        } else if (isSymbol(token, '}')) {
            // A stray closing brace must not take the depth below zero, or later headers would no
            // longer be seen at depth 0.
            depth = std::max(depth - 1, 0);
            if (depth == 0)
                current.reset();
        } else if (handled[k]) {
            continue;
        } else if (depth == 0 && isOneOf(token, dialect.headers)) {
            // The name is marked as handled here, so the walk skips it and does not report it as
            // left. An episode only refers to a map, so the keys after it belong to none and
            // `current` stays empty.
            const MapRename* rename = nameAt(k + 1);
            current.reset();
            if (rename && upperCase(token.text) == "MAP")
                current = rename->to;
        } else if (!keys.empty() && token.kind == DefinitionToken::Kind::word && upperCase(token.text) == "LOOKUP" &&
                   k + 1 < tokens.size() && tokens[k + 1].kind != DefinitionToken::Kind::symbol) {
            // Marked even when the key was not renamed, so that a key spelled like an old map name
            // is not reported as a mention of that map.
            handled[k + 1] = true;
            if (auto key = keys.find(upperCase(tokens[k + 1].text)); key != keys.end())
                replacements.push_back({tokens[k + 1].offset, tokens[k + 1].text.size(), key->second});
        } else if (isOneOf(token, dialect.leadsTo)) {
            // Accepted at any depth, since the old syntax has these keys outside braces and the
            // new one inside. In "next = MAP02" the name is two tokens on, in "next MAP02" one.
            nameAt(k + 1 < tokens.size() && isSymbol(tokens[k + 1], '=') ? k + 2 : k + 1);
        } else if (depth == 0 && isOneOf(token, dialect.otherBlocks)) {
            current.reset();
        } else if (depth == 0 && upperCase(token.text) == "CLUSTER" && k + 2 < tokens.size() &&
                   isSymbol(tokens[k + 2], '{')) {
            // "cluster 5 {" has its brace two tokens on and ends the map; "cluster 5" without one
            // leaves `current` as it is, so a later music key still counts for that map.
            current.reset(); // the new syntax's cluster definition; in the old one, a map's key
        } else if (current && isOneOf(token, dialect.music)) {
            // Recorded under the map's new name, as is the sky below.
            result.music.insert(*current);
        } else if (current && isOneOf(token, dialect.sky)) {
            result.sky.insert(*current);
        } else if (token.kind != DefinitionToken::Kind::symbol) {
            if (const MapRename* rename = renames.find(token.text))
                leave(token, rename->from);
        }
    }

    // The offsets refer to the original text, so nothing may be changed in it before the walk is
    // over.
    result.text = replaced(text, std::move(replacements));
    std::sort(result.left.begin(), result.left.end(),
              [](const UnrewrittenReference& a, const UnrewrittenReference& b) {
                  return a.line != b.line ? a.line < b.line : a.map < b.map;
              });
    // The check in `leave` only catches a repeat of the last reference. One line naming A, B and A
    // gives three; sorting puts both A's together and this drops one.
    result.left.erase(std::unique(result.left.begin(), result.left.end()), result.left.end());
    return result;
}

} // namespace

RewrittenText rewriteMapinfo(std::string_view text, const MapRenames& renames,
                             const std::map<std::string, std::string>& keys) {
    return rewrite(text, renames, mapinfo, keys);
}

RewrittenText rewriteUmapinfo(std::string_view text, const MapRenames& renames) {
    // The entries are those the UMAPINFO list reads; each is rewritten in its place, so
    // that the blanks and comments between them stay as they were. A UMAPINFO the list
    // cannot read is left alone: the list ends the run over it, naming the line.
    const std::string whole(text);
    std::vector<UmapinfoEntry> entries;
    try {
        entries = readUmapinfo(whole, "UMAPINFO");
    } catch (const UmapinfoError&) {
        return RewrittenText{whole, {}, {}, {}, {}};
    }
    RewrittenText result;
    size_t at = 0;
    uint32_t line = 1;
    for (const UmapinfoEntry& entry : entries) {
        // Searching from the end of the previous entry keeps a repeated body from being matched to
        // its earlier place. The entries must therefore come in the order of the text; if one is
        // not found, the whole text goes back unchanged.
        const size_t body = whole.find(entry.body, at);
        if (body == std::string::npos)
            return RewrittenText{whole, {}, {}, {}, {}};
        result.text.append(whole, at, body - at);
        // `line` becomes the line on which this body starts, by counting the line breaks in the
        // gap before it.
        line += static_cast<uint32_t>(std::count(whole.begin() + static_cast<std::ptrdiff_t>(at),
                                                 whole.begin() + static_cast<std::ptrdiff_t>(body), '\n'));
        RewrittenText one = rewrite(entry.body, renames, umapinfo);
        result.text += one.text;
        for (UnrewrittenReference& left : one.left) {
            left.line += line - 1;
            result.left.push_back(std::move(left));
        }
        result.music.merge(one.music);
        result.sky.merge(one.sky);
        line += static_cast<uint32_t>(std::count(entry.body.begin(), entry.body.end(), '\n'));
        at = body + entry.body.size();
    }
    // What follows the last entry; with no entries at all, this is the whole text.
    result.text.append(whole, at);
    return result;
}

} // namespace torvanel
