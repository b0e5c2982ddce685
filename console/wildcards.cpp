/*
 * Expands wildcard arguments against a folder listing supplied by the caller. expandWildcards
 * splits an argument after its last separator and passes the listed names through matchesWildcard,
 * which tries the pattern as written and then its dotless form. Literal characters are compared
 * byte by byte with ASCII case folded, while wildcards step over whole UTF-8 sequences.
 */
#include "wildcards.h"

#include <algorithm>

namespace torvanel {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the character that starts at `at`: a UTF-8 lead byte gives the length
// of its sequence, as far as the text goes; any other byte is one character.
size_t characterLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size() - at);
    // A sequence broken off by another character ends there, so the result is at least 1 and the
    // matching loop keeps advancing.
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return i;
    return length;
}

// Matching with backtracking to the last "*" only: linear in practice and never
// exponential, however many stars the pattern has.
bool matches(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && folded(pattern[p]) == folded(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last star takes one more character and matching resumes after it: "*ab" on "aab"
            // fails at the second a, moves starN from 0 to 1, then succeeds.
            p = starP;
            starN += characterLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can stand for nothing, may remain.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
    const auto byFolded = [](char x, char y) {
        return static_cast<unsigned char>(folded(x)) < static_cast<unsigned char>(folded(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byFolded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byFolded))
        return false;
    // Names that differ only in case still get a fixed order, whatever the listing's: "A.wad"
    // before "a.wad".
    return a < b;
}

} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    if (matches(pattern, name))
        return true;
    // "readme.*" is retried as "readme", and "*.*" as "*", only for names without a dot.
    return pattern.ends_with(".*") && name.find('.') == std::string_view::npos &&
           matches(pattern.substr(0, pattern.size() - 2), name);
}

std::vector<std::string> expandWildcards(const std::vector<std::string>& args, const FolderLister& listFolder) {
    std::vector<std::string> expanded;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const size_t cut = arg.find_last_of("\\/:");
        const size_t start = cut == std::string::npos ? 0 : cut + 1;
        const bool pattern = arg.find_first_of("*?", start) != std::string::npos;
        // "/?" needs its own test: its slash counts as a separator, which leaves "?" looking like
        // a pattern.
        if (i == 0 || !pattern || arg.starts_with("-") || arg == "/?") {
            expanded.push_back(arg);
            continue;
        }
        const std::string folder = arg.substr(0, start);
        std::vector<std::string> found;
        if (const auto names = listFolder(folder))
            for (const std::string& name : *names)
                if (matchesWildcard(std::string_view(arg).substr(start), name))
                    found.push_back(name);
        // A folder that cannot be listed ends here too, just like one without matches.
        if (found.empty()) {
            expanded.push_back(arg);
            continue;
        }
        std::sort(found.begin(), found.end(), lessIgnoringCase);
        for (const std::string& name : found)
            expanded.push_back(folder + name);
    }
    return expanded;
}

} // namespace torvanel
