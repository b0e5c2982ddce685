/*
 * Rewrites the level-name keys and par times of a DEHACKED patch for renamed maps and leaves the
 * other bytes alone. `rewriteDehacked` goes through the text once, line by line, remembering the
 * current section and whether a string is still being continued. A line that belongs to a map is
 * read into a slot, looked up through `renamedAs`, and then either noted as a replacement or
 * listed as left. Replacement offsets count from the start of the input text, so they are applied
 * together at the end.
 */
#include "dehackedrewrite.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "mapnames.h"
#include "util.h"

namespace torvanel {

namespace {

// The result is a view into the same buffer, not a copy; `rewriteDehacked` subtracts the two data
// pointers to learn the indent.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The words of a line with their offsets in the line.
struct Word {
    std::string_view text;
    // Counted from the start of the view given to `wordsOf`; for trimmed content the indent has to
    // be added to get a place in the line.
    size_t offset;
};
std::vector<Word> wordsOf(std::string_view line) {
    std::vector<Word> words;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
            ++end;
        words.push_back({line.substr(i, end - i), i});
        i = end;
    }
    return words;
}

// Takes digits alone, one to four of them, so `std::stoul` can neither throw nor overflow: "07"
// gives 7, while "-1", "12345" and an empty text give nothing.
std::optional<unsigned> numberOf(std::string_view text) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(std::string(text)));
}

// The slots the engine's level-name strings and par times exist for.
bool hasSlot(const MapName& name) {
    // MAP32 has a slot and MAP33 has none; E4M9 has one and E5M1 has none. Number 0 fails as well,
    // which `renamedAs` uses to mark a target that cannot be written.
    if (name.kind == MapName::Kind::map)
        return name.number >= 1 && name.number <= 32;
    return name.episode >= 1 && name.episode <= 4 && name.number >= 1 && name.number <= 9;
}

// The renamed map a name stands for, with the old and the new names read.
struct Renamed {
    // Points into the `MapRenames` that was searched, so it must not outlive that table.
    const MapRename* rename;
    MapName from, to;
};
std::optional<Renamed> renamedAs(const MapName& name, const MapRenames& renames) {
    const MapRename* rename = renames.find(name.text());
    if (!rename)
        return std::nullopt;
    const std::optional<MapName> from = parseMapName(rename->from);
    const std::optional<MapName> to = parseMapName(rename->to);
    // When MAP01 becomes E1M1, the result still names the renaming, so the line can be reported,
    // but its target is map 0, which `hasSlot` refuses.
    if (!from || !to || to->kind != from->kind)
        return Renamed{rename, name, MapName{MapName::Kind::map, 0, 0}}; // of another kind: no slot
    return Renamed{rename, *from, *to};
}

// The map whose level name a BEX string key is: HUSTR_1, PHUSTR_12, THUSTR_3, HUSTR_E1M1.
std::optional<MapName> levelNameKey(std::string_view key, size_t& numberAt) {
    const std::string k = upperCase(key);
    // The prefix is matched at the start of the key, so "PHUSTR_12" is not taken for a "HUSTR_"
    // key. It sets `numberAt` to 7 and gives map 12; `numberAt` means something only when a slot
    // is returned.
    for (std::string_view prefix : {"HUSTR_", "PHUSTR_", "THUSTR_"}) {
        if (!k.starts_with(prefix))
            continue;
        const std::string_view rest = std::string_view(k).substr(prefix.size());
        numberAt = prefix.size();
        if (const std::optional<unsigned> n = numberOf(rest))
            return MapName{MapName::Kind::map, 0, static_cast<int>(*n)};
        // Only "HUSTR_" goes with episode names, and the kind test turns away a key such as
        // "HUSTR_MAP01".
        if (prefix == "HUSTR_")
            if (std::optional<MapName> name = parseMapName(std::string(rest));
                name && name->kind == MapName::Kind::episode)
                return name;
    }
    return std::nullopt;
}

// The slot of a level name replaced by a Text block: "level 7: dead simple", "E1M1: Hangar".
std::optional<MapName> levelNameText(std::string_view text) {
    const std::string t = upperCase(trimmed(text));
    const size_t colon = t.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string_view head = trimmed(std::string_view(t).substr(0, colon));
    // "level 7: dead simple" leaves the head "LEVEL 7", whose text after the sixth character reads
    // as map 7. A head that is no such number is still tried as an episode name below.
    if (head.starts_with("LEVEL "))
        if (const std::optional<unsigned> n = numberOf(trimmed(head.substr(6))))
            return MapName{MapName::Kind::map, 0, static_cast<int>(*n)};
    if (std::optional<MapName> name = parseMapName(std::string(head)); name && name->kind == MapName::Kind::episode)
        return name;
    return std::nullopt;
}

bool isBlockHeader(std::string_view line) {
    const std::vector<Word> words = wordsOf(line);
    if (words.empty())
        return false;
    const std::string first = upperCase(words[0].text);
    // Most of these words count as a header only with something after them, so a lone "Text" is
    // none, while "Misc" and "Cheat" may stand alone.
    for (std::string_view header : {"THING", "FRAME", "POINTER", "SOUND", "AMMO", "WEAPON", "SPRITE", "TEXT", "MISC",
                                    "CHEAT", "PATCH", "DOOM", "INCLUDE"})
        if (first == header)
            return words.size() > 1 || header == "MISC" || header == "CHEAT";
    return false;
}

} // namespace

// Each slot is read from the input text and looked up once, so maps that trade names, MAP01 to
// MAP02 and MAP02 to MAP01, come out right in a single call.
RewrittenText rewriteDehacked(std::string_view text, const MapRenames& renames) {
    RewrittenText result;
    std::vector<TextReplacement> replacements;
    enum class Section { other, strings, pars } section = Section::other;
    bool continued = false; // the previous string line ended in a backslash

    uint32_t lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = text.substr(pos, end - pos);
        const size_t lineStart = pos;
        // After a last line without a newline this is one past the end of the text, which is why
        // the Text block code below clamps `pos` before using it.
        pos = end + 1;
        const std::string_view content = trimmed(line);
        // The number is the one current at the call, and the old map name is kept because the
        // caller looks up the new name from it.
        auto leave = [&](const MapRename& rename) {
            result.left.push_back({lineNumber, std::string(content), rename.from});
        };
        // The renaming of a slot's level name or par time, when the new name has a slot
        // of its own; a renamed map without one leaves the line.
        auto renamedWithSlot = [&](const MapName& slot) -> std::optional<Renamed> {
            // An empty result means either that the map was not renamed or that its new name has
            // no slot; only the second is reported. With MAP01 renamed to MAP40, "HUSTR_1 = ..."
            // stays as it is and is listed.
            std::optional<Renamed> renamed = renamedAs(slot, renames);
            if (renamed && !hasSlot(renamed->to)) {
                leave(*renamed->rename);
                return std::nullopt;
            }
            return renamed;
        };

        // This comes before the tests for blanks, comments and headers: a continued line that
        // starts with "#" or "[" is still string text, and its own backslash decides whether the
        // next line is too.
        if (continued) {
            continued = content.ends_with('\\');
            continue;
        }
        if (content.empty() || content.starts_with('#'))
            continue;
        if (content.starts_with('[')) {
            const std::string name = upperCase(content);
            // Any other bracketed section becomes `other`, whose lines are passed over, so a key
            // is renamed only under [STRINGS] and a par time only under [PARS].
            section = name.starts_with("[STRINGS]") ? Section::strings
                      : name.starts_with("[PARS]")  ? Section::pars
                                                    : Section::other;
            continue;
        }
        if (isBlockHeader(content)) {
            section = Section::other;
            const std::vector<Word> words = wordsOf(content);
            if (upperCase(words[0].text) != "TEXT" || words.size() < 3)
                continue;
            // The block's texts follow the header line, counted in bytes, line breaks
            // included: they are skipped whole, whatever they hold.
            const std::optional<unsigned> oldLength = numberOf(words[1].text), newLength = numberOf(words[2].text);
            if (!oldLength || !newLength)
                continue;
            // `substr` throws when its start lies past the end, hence the clamp; a length that
            // runs beyond the text is simply cut short. A level name found here is reported under
            // the header's line, never rewritten.
            const std::string_view old = text.substr(std::min(pos, text.size()), *oldLength);
            if (const std::optional<MapName> slot = levelNameText(old))
                if (const std::optional<Renamed> renamed = renamedAs(*slot, renames))
                    leave(*renamed->rename);
            const size_t skipped = std::min(text.size(), pos + *oldLength + *newLength);
            for (size_t i = std::min(pos, text.size()); i < skipped; ++i)
                if (text[i] == '\n')
                    ++lineNumber;
            pos = skipped;
            // What follows the texts on their last line is read as a line of its own.
            if (pos < text.size() && text[pos] == '\n')
                ++pos, ++lineNumber;
            continue;
        }

        // Turns places in `content` into places in `text`: for "  HUSTR_1 = x" starting at byte
        // 100 the indent is 2 and `numberAt` is 6, so the digit to replace is at byte 108.
        const size_t indent = static_cast<size_t>(content.data() - line.data());
        if (section == Section::strings) {
            // Set before the key is looked at, so the continuation lines of strings that name no
            // map are skipped too.
            continued = content.ends_with('\\');
            const size_t eq = content.find('=');
            if (eq == std::string_view::npos)
                continue;
            const std::string_view key = trimmed(content.substr(0, eq));
            size_t numberAt = 0;
            const std::optional<MapName> slot = levelNameKey(key, numberAt);
            if (!slot)
                continue;
            const std::optional<Renamed> renamed = renamedWithSlot(*slot);
            if (!renamed)
                continue;
            // Map numbers are written without padding, so a rename to MAP07 gives "HUSTR_7"; an
            // episode map puts its whole name after the prefix.
            const std::string number = renamed->to.kind == MapName::Kind::map ? std::to_string(renamed->to.number)
                                                                              : renamed->to.text();
            replacements.push_back({lineStart + indent + numberAt, key.size() - numberAt, number});
            // Old key to new key, both in upper case, such as HUSTR_1 to HUSTR_7, for the caller
            // to pass on to the MAPINFO rewriter.
            result.keys.emplace(upperCase(key), upperCase(key.substr(0, numberAt)) + number);
        } else if (section == Section::pars) {
            const std::vector<Word> words = wordsOf(content);
            if (words.empty() || upperCase(words[0].text) != "PAR" || words.size() < 3)
                continue;
            std::optional<MapName> slot;
            // The word count tells the two forms apart: "par 1 3 120" is E1M3, "par 5 60" is
            // MAP05.
            const bool episodic = words.size() >= 4;
            const std::optional<unsigned> a = numberOf(words[1].text), b = numberOf(words[2].text);
            if (episodic && a && b)
                slot = MapName{MapName::Kind::episode, static_cast<int>(*a), static_cast<int>(*b)};
            else if (!episodic && a)
                slot = MapName{MapName::Kind::map, 0, static_cast<int>(*a)};
            if (!slot)
                continue;
            const std::optional<Renamed> renamed = renamedWithSlot(*slot);
            if (!renamed)
                continue;
            const size_t at = lineStart + indent;
            if (episodic) {
                // Episode and number are replaced separately, which keeps the spacing between
                // them: E1M3 renamed to E2M1 turns "par 1  3 120" into "par 2  1 120".
                replacements.push_back({at + words[1].offset, words[1].text.size(), std::to_string(renamed->to.episode)});
                replacements.push_back({at + words[2].offset, words[2].text.size(), std::to_string(renamed->to.number)});
            } else {
                replacements.push_back({at + words[1].offset, words[1].text.size(), std::to_string(renamed->to.number)});
            }
        }
    }

    // The replacements were gathered in ascending order and do not overlap, since each line adds
    // its own from left to right.
    result.text = replaced(text, std::move(replacements));
    return result;
}

} // namespace torvanel
