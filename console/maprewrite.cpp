#include "maprewrite.h"

#include <cctype>

namespace torvanel {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool isSymbol(char c) {
    return c == '{' || c == '}' || c == '=' || c == ',' || c == '(' || c == ')' || c == ';';
}

} // namespace

const MapRename* findRename(std::string_view name, const std::vector<MapRename>& renames) {
    for (const MapRename& rename : renames)
        if (equalsIgnoringCase(name, rename.from))
            return &rename;
    return nullptr;
}

std::vector<DefinitionToken> definitionTokens(std::string_view text, bool semicolonComments) {
    std::vector<DefinitionToken> tokens;
    uint32_t line = 1;
    size_t i = 0;
    const size_t n = text.size();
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
            const uint32_t startLine = line;
            size_t end = i + 1;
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

std::vector<UnrewrittenReference> findMapReferences(std::string_view text, const std::vector<MapRename>& renames) {
    std::vector<UnrewrittenReference> found;
    for (const DefinitionToken& token : definitionTokens(text, false)) {
        if (token.kind == DefinitionToken::Kind::symbol)
            continue;
        const MapRename* rename = findRename(token.text, renames);
        if (!rename)
            continue;
        UnrewrittenReference reference{token.line, lineOf(text, token.line), rename->from};
        if (found.empty() || found.back() != reference)
            found.push_back(std::move(reference));
    }
    return found;
}

} // namespace torvanel
