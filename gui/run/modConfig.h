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
// a TAB is ignored. It raises clsError only when the file cannot be opened or
// read, or is a pipe or a device ("<file> is not a regular file."): a key that appears again is ignored there, and the line is named in
// Ignored, so a damaged file never stops the program from starting. It is
// linear in the file's size.
//
// SaveConfig writes key, TAB, value and CR LF for each entry in order, so that
// every value reads back as it was; a value that would not (a line break in
// it, a space at its end) is left out and named in the returned messages. The
// file is replaced whole through the file layer (files.h): a temporary beside
// it renamed over it, a link kept a link, its permissions kept, so a failed
// write leaves the old settings. It raises clsError when the file cannot be
// written.
//
// Where the file lives on Linux (ChooseConfigFile): torvanel.cfg beside the
// program when it is there and can be written (a build folder, an unpacked
// portable copy); otherwise torvanel.cfg in the per-user folder, copied on
// first start from the one beside the program or, failing that, from the
// first shared data folder that holds one. An installed program's folder
// (/usr/bin) is not the place for settings, and root could write there.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every key the program stores, in the order a new settings file gets them:
// the settings window's flags, then the remembered fields, then the flags
// added since (a new key goes at the end). CarryOtherLumps: lumps of the
// PWADs that no merged kind takes reach the destination too. ReviewInList:
// every differing duplicate is answered in one list instead of one dialog
// each.
enum class Setting : std::int32_t {
    LastIWAD, EpisodeMapNames, AutoPilot, MergePatches, MergeTextures, MergeFlats, MergeSprites, MergeMaps,
    LastDest, LastPWADs, CarryOtherLumps, ReviewInList, nSettings
};
inline constexpr std::array<std::string_view, static_cast<std::size_t>(Setting::nSettings)> SettingKeys = {
    "LastIWAD",     "EpisodeMapNames", "AutoPilot", "MergePatches", "MergeTextures",   "MergeFlats",
    "MergeSprites", "MergeMaps",       "LastDest",  "LastPWADs",    "CarryOtherLumps", "ReviewInList"};
constexpr std::string_view KeyOf(Setting Key) { return SettingKeys[static_cast<std::size_t>(Key)]; }

// The flags of the settings window, in the order the settings file holds them,
// and those it gained later, stored after the remembered fields.
inline constexpr std::array<Setting, 7> WindowFlags = {Setting::EpisodeMapNames, Setting::AutoPilot,
                                                       Setting::MergePatches,    Setting::MergeTextures,
                                                       Setting::MergeFlats,      Setting::MergeSprites,
                                                       Setting::MergeMaps};
inline constexpr std::array<Setting, 2> LaterFlags = {Setting::CarryOtherLumps, Setting::ReviewInList};

class clsConfig {
public:
    // The value of Key; a missing key is added with an empty value first.
    const std::string& Get(std::string_view Key);
    void Set(std::string_view Key, std::string Value);
    void Set(std::string_view Key, std::int32_t Value) { Set(Key, std::to_string(Value)); }
    bool Flag(std::string_view Key) { return ValueIsSet(Get(Key)); }
    bool Exists(std::string_view Key) const { return Find(Key) != -1; }
    // The same by the program's own keys.
    const std::string& Get(Setting Key) { return Get(KeyOf(Key)); }
    void Set(Setting Key, std::string Value) { Set(KeyOf(Key), std::move(Value)); }
    void Set(Setting Key, std::int32_t Value) { Set(KeyOf(Key), Value); }
    bool Flag(Setting Key) { return Flag(KeyOf(Key)); }
    bool Exists(Setting Key) const { return Exists(KeyOf(Key)); }
    // Adds a new entry; false (and nothing changed) when the key is present.
    bool Add(std::string_view Key, std::string Value);

    std::size_t Count() const { return Entries_.size(); }
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return Entries_; }

    static bool ValueIsSet(std::string_view Value);

private:
    std::int32_t Find(std::string_view Key) const;

    std::vector<std::pair<std::string, std::string>> Entries_;
};

clsConfig LoadConfig(const std::string& FileName, std::vector<std::string>* Ignored = nullptr);
std::vector<std::string> SaveConfig(const clsConfig& Config, const std::string& FileName);
// Why Value cannot be written so that it reads back as it is; empty when it can.
std::string UnsavableValue(std::string_view Value);

// The per-user folder: $XDG_CONFIG_HOME/torvanel when that is an absolute
// path, else $HOME/.config/torvanel; empty when neither is known. Arguments
// are the environment's values, null when unset.
std::string UserConfigFolder(const char* XdgConfigHome, const char* Home);

// The folders that hold the shipped torvanel.cfg and readme.html of an
// installed program: the data folder relative to ProgramFolder (so an
// unpacked package finds its own), then the folder the build installs to.
std::vector<std::string> SharedDataFolders(const std::string& ProgramFolder);

// The configuration file to read at start-up and write at exit, creating
// the per-user one from the shipped file when it is needed and missing.
// Raises clsError when no shipped file is found or the copy fails.
std::string ChooseConfigFile(const std::string& ProgramFolder, const std::vector<std::string>& SharedFolders,
                             const std::string& UserFolder);

// The folder the program starts in, where file dialogs open when a field is
// empty: the program's own folder while its settings live beside it (a build
// folder or a portable copy), else the user's home (an installed program,
// whose own folder is a system one), else the program's folder again.
std::string StartFolder(const std::string& ProgramFolder, const std::string& ConfigFile, const char* Home);
