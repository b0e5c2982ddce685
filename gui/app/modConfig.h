// modConfig: the settings store and the configuration file torvanel.cfg.
//
// clsConfig maps keys to text values. Keys are compared without regard to
// ASCII case and keep the spelling they were first stored with; entries keep
// their insertion order. Reading a key the store lacks adds it with an empty
// value, so every key the program asked for is written back at exit.
// Flag() is true when the value starts with a non-zero decimal number.
//
// LoadConfig reads one setting per line: leading and trailing spaces go, the
// text before the first TAB is the key and the rest the value; a line without
// a TAB is ignored. It raises clsError when the file cannot be opened or a key
// appears twice. SaveConfig writes key, TAB, value and CR LF for each entry
// in order, and raises clsError when the file cannot be written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class clsConfig {
public:
    // The value of Key; a missing key is added with an empty value first.
    const std::string& Get(std::string_view Key);
    void Set(std::string_view Key, std::string Value);
    void Set(std::string_view Key, std::int32_t Value) { Set(Key, std::to_string(Value)); }
    bool Flag(std::string_view Key) { return ValueIsSet(Get(Key)); }
    bool Exists(std::string_view Key) const { return Find(Key) != -1; }
    // Adds a new entry; false (and nothing changed) when the key is present.
    bool Add(std::string_view Key, std::string Value);

    std::size_t Count() const { return Entries_.size(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return Entries_; }

    static bool ValueIsSet(std::string_view Value);

private:
    std::int32_t Find(std::string_view Key) const;

    std::vector<std::pair<std::string, std::string>> Entries_;
};

clsConfig LoadConfig(const std::string& FileName);
void SaveConfig(const clsConfig& Config, const std::string& FileName);
