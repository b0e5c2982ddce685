#include "modConfig.h"

#include "clsError.h"
#include "modUtil.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace {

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

const std::string& clsConfig::Get(std::string_view Key) {
    std::int32_t at = Find(Key);
    if (at == -1) {
        Entries_.emplace_back(std::string(Key), std::string());
        return Entries_.back().second;
    }
    return Entries_[at].second;
}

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
    if (!in) throw clsError::FromErrno("modConfig.LoadConfig", FileName);
    clsConfig config;
    std::string line;
    while (std::getline(in, line)) {
        // Lines end with CR LF; a CR left by the split is trailing white space.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string_view text = TrimSpaces(line);
        std::size_t tab = text.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string_view key = text.substr(0, tab);
        if (!config.Add(key, std::string(text.substr(tab + 1))))
            throw clsError(-1, "modConfig.LoadConfig",
                           "The setting " + std::string(key) + " appears twice in " + FileName + ".");
    }
    if (in.bad()) throw clsError::FromErrno("modConfig.LoadConfig", FileName);
    return config;
}

void SaveConfig(const clsConfig& Config, const std::string& FileName) {
    std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
    if (!out) throw clsError::FromErrno("modConfig.SaveConfig", FileName);
    for (const auto& [key, value] : Config.Entries()) out << key << '\t' << value << "\r\n";
    out.close();
    if (!out) throw clsError::FromErrno("modConfig.SaveConfig", FileName);
}

std::string UserConfigFolder(const char* XdgConfigHome, const char* Home) {
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (XdgConfigHome != nullptr && XdgConfigHome[0] == '/') return std::string(XdgConfigHome) + "/torvanel";
    if (Home != nullptr && Home[0] != '\0') return std::string(Home) + "/.config/torvanel";
    return std::string();
}

std::vector<std::string> SharedDataFolders(const std::string& ProgramFolder) {
    std::vector<std::string> folders{
        (std::filesystem::path(ProgramFolder) / TORVANEL_DATA_FROM_BIN).lexically_normal().string(),
        TORVANEL_DATA_DIR};
    if (folders[0] == folders[1]) folders.pop_back();
    return folders;
}

std::string StartFolder(const std::string& ProgramFolder, const std::string& ConfigFile, const char* Home) {
    if (ConfigFile == ProgramFolder + "/torvanel.cfg") return ProgramFolder;
    if (Home && Home[0] == '/') return Home;
    return ProgramFolder;
}

std::string ChooseConfigFile(const std::string& ProgramFolder, const std::vector<std::string>& SharedFolders,
                             const std::string& UserFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string beside = ProgramFolder + "/torvanel.cfg";
    bool besideExists = fs::is_regular_file(beside, ec);
    // access() also answers for root, which a read-only mount still stops.
    if (besideExists && access(beside.c_str(), W_OK) == 0) return beside;
    if (UserFolder.empty()) return beside;
    std::string user = UserFolder + "/torvanel.cfg";
    if (fs::exists(user, ec)) return user;

    std::string seed = besideExists ? beside : std::string();
    for (std::size_t i = 0; seed.empty() && i < SharedFolders.size(); ++i)
        if (fs::is_regular_file(SharedFolders[i] + "/torvanel.cfg", ec)) seed = SharedFolders[i] + "/torvanel.cfg";
    if (seed.empty()) {
        std::string places = ProgramFolder;
        for (const std::string& folder : SharedFolders) places += ", " + folder;
        throw clsError(-1, "modConfig.ChooseConfigFile", "No torvanel.cfg to start from in " + places + ".");
    }
    // Copied under another name and renamed, so an interrupted first start
    // leaves no half-written settings behind.
    std::string partial = user + ".new";
    fs::create_directories(UserFolder, ec);
    if (!ec) fs::copy_file(seed, partial, fs::copy_options::overwrite_existing, ec);
    // The copy of a read-only file would be read-only too, and the file is written at exit.
    if (!ec) fs::permissions(partial, fs::perms::owner_write, fs::perm_options::add, ec);
    if (!ec) fs::rename(partial, user, ec);
    if (ec) {
        std::string reason = ec.message();
        fs::remove(partial, ec);
        throw clsError(-1, "modConfig.ChooseConfigFile", user + ": " + reason);
    }
    return user;
}
