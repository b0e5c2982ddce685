/*
 * Splits definition text into tokens and uses them to find which maps a text leads to and where
 * renamed maps are still mentioned. The tokens are views into the caller's text with byte offsets,
 * so the text must outlive them, and the offsets can serve as positions for `replaced`. Lookups of
 * renamed maps go through MapRenames, which compares upper-case keys.
 */
#include "maprewrite.h"

#include <algorithm>
#include <cctype>

#include "util.h"

namespace torvanel {

namespace {

// Compares bytes directly, so the result depends on no locale and a negative char is no problem,
// as it would be for std::isspace.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool isSymbol(char c) {
    return c == '{' || c == '}' || c == '=' || c == ',' || c == '(' || c == ')' || c == ';';
}

} // namespace

namespace {

// The upper-case spelling of a name short enough to be a lump's; empty for a longer one.
std::string lumpNameKey(std::string_view name) {
    return name.size() > 8 ? std::string() : upperCase(name);
}

} // namespace

// The maps hold indices into `list_`, not pointers, so they stay right when the object is copied
// or moved. For a repeated old name the first renaming wins, because emplace keeps an existing
// entry. At most five digits reach stoi, so it cannot overflow.
MapRenames::MapRenames(std::vector<MapRename> renames) : list_(std::move(renames)) {
    for (size_t i = 0; i < list_.size(); ++i) {
        const std::string key = lumpNameKey(list_[i].from);
        byName_.emplace(key, i);
        if (key.size() >= 5 && key.starts_with("MAP") &&
            std::all_of(key.begin() + 3, key.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            byMapNumber_.emplace(std::stoi(key.substr(3)), i);
    }
}

const MapRename* MapRenames::find(std::string_view name) const {
    const std::string key = lumpNameKey(name);
    // Names too long for a lump share the empty key, so they must be turned away before the
    // lookup.
    if (key.empty())
        return nullptr;
    auto it = byName_.find(key);
    return it == byName_.end() ? nullptr : &list_[it->second];
}

const MapRename* MapRenames::findMapNumber(int number) const {
    auto it = byMapNumber_.find(number);
    return it == byMapNumber_.end() ? nullptr : &list_[it->second];
}

// Copies the text between replacements and puts each new text in its place: "next MAP01" with
// offset 5, length 5 and "MAP17" gives "next MAP17". Offsets refer to the original text, so
// earlier replacements of another length do not shift later ones.
std::string replaced(std::string_view text, std::vector<TextReplacement> replacements) {
    std::sort(replacements.begin(), replacements.end(),
              [](const TextReplacement& a, const TextReplacement& b) { return a.offset < b.offset; });
    std::string out;
    size_t at = 0;
    for (const TextReplacement& r : replacements) {
        // With overlapping replacements this unsigned difference would wrap and copy far too much
        // text.
        out.append(text.substr(at, r.offset - at));
        out += r.with;
        at = r.offset + r.length;
    }
    out.append(text.substr(at));
    return out;
}

// Each turn of the loop consumes at least one byte, so any input comes to an end. The comment
// tests must stand before the symbol and word tests, or a ';' or '/' that opens a comment would
// become a token.
std::vector<DefinitionToken> definitionTokens(std::string_view text, bool semicolonComments) {
    std::vector<DefinitionToken> tokens;
    uint32_t line = 1;
    size_t i = 0;
    const size_t n = text.size();
    // Every step that may cross a line break goes through here, which keeps `line` right. Symbols
    // and words contain none and move `i` directly.
    auto skipTo = [&](size_t end) {
        for (; i < end && i < n; ++i)
            if (text[i] == '\n')
                ++line;
    };
    while (i < n) {
        const char c = text[i];
        if (isSpace(c)) {
            skipTo(i + 1);
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            skipTo(end == std::string_view::npos ? n : end);
        } else if (semicolonComments && c == ';') {
            const size_t end = text.find('\n', i);
            skipTo(end == std::string_view::npos ? n : end);
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            skipTo(end == std::string_view::npos ? n : end + 2);
        } else if (c == '"') {
            // A string may span lines; its token carries the line of the opening quote.
            const uint32_t startLine = line;
            size_t end = i + 1;
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string. The backslash stays in the token's text, which is not unescaped.
            while (end < n && text[end] != '"')
                end += text[end] == '\\' && end + 1 < n ? 2 : 1;
            tokens.push_back({DefinitionToken::Kind::string, text.substr(i + 1, std::min(end, n) - i - 1), i + 1,
                              startLine});
            skipTo(end + 1);
        } else if (isSymbol(c)) {
            tokens.push_back({DefinitionToken::Kind::symbol, text.substr(i, 1), i, line});
            ++i;
        } else {
            size_t end = i;
            while (end < n && !isSpace(text[end]) && !isSymbol(text[end]) && text[end] != '"' &&
                   !(text[end] == '/' && end + 1 < n && (text[end + 1] == '/' || text[end + 1] == '*')))
                ++end;
            tokens.push_back({DefinitionToken::Kind::word, text.substr(i, end - i), i, line});
            i = end;
        }
    }
    return tokens;
}

// Counts from the start of the text on each call. A line past the end gives an empty string, and
// the carriage return of a CRLF break is trimmed with the spaces.
std::string lineOf(std::string_view text, uint32_t line) {
    size_t start = 0;
    for (uint32_t l = 1; l < line && start != std::string_view::npos; ++l) {
        start = text.find('\n', start);
        if (start != std::string_view::npos)
            ++start;
    }
    if (start == std::string_view::npos || start > text.size())
        return {};
    size_t end = text.find('\n', start);
    std::string_view whole = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    while (!whole.empty() && isSpace(whole.front()))
        whole.remove_prefix(1);
    while (!whole.empty() && isSpace(whole.back()))
        whole.remove_suffix(1);
    return std::string(whole);
}

// `map MAP01 { next = "MAP02" }` gives MAP02. Whatever name follows a keyword is taken unchecked,
// so the set can also hold words that are no maps; it suits lookups of known map names.
std::set<std::string> mapsLedTo(std::string_view text) {
    const std::vector<DefinitionToken> tokens = definitionTokens(text, true);
    std::set<std::string> led;
    auto isName = [&](size_t k) { return k < tokens.size() && tokens[k].kind != DefinitionToken::Kind::symbol; };
    auto isEquals = [&](size_t k) {
        return k < tokens.size() && tokens[k].kind == DefinitionToken::Kind::symbol && tokens[k].text == "=";
    };
    // Changes only at the next `map` header; a closing brace does not clear it.
    std::string entry; // the map whose entry the tokens are in
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != DefinitionToken::Kind::word)
            continue;
        const std::string word = upperCase(tokens[k].text);
        if (word == "MAP" && isName(k + 1)) {
            entry = upperCase(tokens[k + 1].text);
            // Steps over the name, so that a map called like a keyword is not read as one.
            ++k;
        } else if (word == "NEXT" || word == "SECRETNEXT" || word == "NEXTSECRET") {
            const size_t at = isEquals(k + 1) ? k + 2 : k + 1;
            if (isName(at))
                led.insert(upperCase(tokens[at].text));
        } else if (word == "EPISODE") {
            // With an equals sign the key marks the surrounding entry's own map as a start;
            // without one, the next name is the map the episode starts on.
            if (isEquals(k + 1) && !entry.empty())
                led.insert(entry);
            else if (isName(k + 1))
                led.insert(upperCase(tokens[k + 1].text));
        }
    }
    return led;
}

std::vector<UnrewrittenReference> findMapReferences(std::string_view text, const MapRenames& renames) {
    std::vector<UnrewrittenReference> found;
    for (const DefinitionToken& token : definitionTokens(text, false)) {
        if (token.kind == DefinitionToken::Kind::symbol)
            continue;
        const MapRename* rename = renames.find(token.text);
        if (!rename)
            continue;
        UnrewrittenReference reference{token.line, lineOf(text, token.line), rename->from};
        // Only the previous finding is compared, so a line naming MAP01 twice in a row gives one
        // entry, but MAP01, MAP02, MAP01 gives three.
        if (found.empty() || found.back() != reference)
            found.push_back(std::move(reference));
    }
    return found;
}

} // namespace torvanel
