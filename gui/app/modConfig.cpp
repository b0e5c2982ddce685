/*
 * Keeps settings as an ordered list of key and value pairs and moves them between memory and a
 * text file. Every lookup goes through Find, which ignores ASCII case; that keeps keys unique,
 * since an entry is appended only after Find has missed. LoadConfig fills a store through Add, and
 * SaveConfig writes the entries back in the same order.
 */
#include "modConfig.h"

#include "clsError.h"
#include "modUtil.h"

#include <cerrno>
#include <fstream>

namespace {

// Only a to z are folded, whatever the locale; other bytes must match exactly.
bool SameKey(std::string_view A, std::string_view B) {
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

std::string_view TrimSpaces(std::string_view Text) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    return Text;
}

}  // namespace

std::int32_t clsConfig::Find(std::string_view Key) const {
    // A handful of settings: a straight search is the fastest map there is.
    for (std::size_t i = 0; i < Entries_.size(); ++i)
        if (SameKey(Entries_[i].first, Key)) return static_cast<std::int32_t>(i);
    return -1;
}

// The reference points into the entry list: adding another key, even by reading a missing one, may
// move the entries and leave it dangling.
const std::string& clsConfig::Get(std::string_view Key) {
    std::int32_t at = Find(Key);
    if (at == -1) {
        Entries_.emplace_back(std::string(Key), std::string());
        return Entries_.back().second;
    }
    return Entries_[at].second;
}

// An entry already there keeps its position and its first spelling; only the value changes.
void clsConfig::Set(std::string_view Key, std::string Value) {
    std::int32_t at = Find(Key);
    if (at == -1)
        Entries_.emplace_back(std::string(Key), std::move(Value));
    else
        Entries_[at].second = std::move(Value);
}

bool clsConfig::Add(std::string_view Key, std::string Value) {
    if (Find(Key) != -1) return false;
    Entries_.emplace_back(std::string(Key), std::move(Value));
    return true;
}

bool clsConfig::ValueIsSet(std::string_view Value) { return Val(Value) != 0; }

clsConfig LoadConfig(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw clsError::FromErrno("modMain.LoadConfig", FileName);
    clsConfig config;
    std::string line;
    while (std::getline(in, line)) {
        // Lines end with CR LF; a CR left by the split is trailing white space.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only spaces are trimmed, so the TAB of a line with an empty value survives and the key
        // is kept. Spaces next to the TAB stay part of the key or value.
        std::string_view text = TrimSpaces(line);
        std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string_view key = text.substr(0, tab);
        if (!config.Add(key, std::string(text.substr(tab + 1))))
            throw clsError(-1, "modMain.LoadConfig",
                           "The setting " + std::string(key) + " appears twice in " + FileName + ".");
    }
    // Reaching the end of the file also stops the loop; only bad() tells a read error from it.
    if (in.bad()) throw clsError::FromErrno("modMain.LoadConfig", FileName);
    return config;
}

void SaveConfig(const clsConfig& Config, const std::string& FileName) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out) throw clsError::FromErrno("modMain.SaveConfig", FileName);
    for (const auto& [key, value] : Config.Entries()) out << key << '\t' << value << "\r\n";
    // Closing flushes the buffer, so a write that fails only then is still caught by the test
    // below.
    out.close();
    if (!out) throw clsError::FromErrno("modMain.SaveConfig", FileName);
}
