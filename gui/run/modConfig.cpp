#include "modConfig.h"

#include "clsError.h"
#include "modUtil.h"

#include "files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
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

clsConfig LoadConfig(const std::string& FileName, std::vector<std::string>* Ignored) {
    // A pipe or a device in its place would hold the start for good.
    const torvanel::FileKind kind = torvanel::inspectFile(FileName).kind;
    if (kind != torvanel::FileKind::regular && kind != torvanel::FileKind::missing && kind != torvanel::FileKind::folder)
        throw clsError(-1, "modConfig.LoadConfig", FileName + " is not a regular file.");
    std::ifstream in(FileName, std::ios::binary);
    if (!in) throw clsError::FromErrno("modConfig.LoadConfig", FileName);
    // Read whole and split in one pass: a damaged file of one huge line costs
    // no more than its bytes.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw clsError::FromErrno("modConfig.LoadConfig", FileName);
    clsConfig config;
    std::size_t number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++number;
        // Lines end with CR LF; a CR left by the split is trailing white space.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = TrimSpaces(line);
        std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string_view key = line.substr(0, tab);
        // The first line of a key holds; a later one (a damaged file, a line
        // break saved by an older version) never stops the start.
        if (!config.Add(key, std::string(line.substr(tab + 1))) && Ignored != nullptr)
            Ignored->push_back("Line " + std::to_string(number) + " of " + FileName + " was ignored: the setting " +
                               std::string(key) + " appears twice.");
    }
    return config;
}

std::string UnsavableValue(std::string_view Value) {
    if (Value.find_first_of("\r\n") != std::string_view::npos) return "its value holds a line break";
    if (!Value.empty() && Value.back() == ' ') return "its value ends in a space, which reading it back would drop";
    return std::string();
}

std::vector<std::string> SaveConfig(const clsConfig& Config, const std::string& FileName) {
    std::string text;
    std::vector<std::string> left;
    for (const auto& [key, value] : Config.Entries()) {
        if (std::string problem = UnsavableValue(value); !problem.empty()) {
            left.push_back("The setting " + key + " was not saved: " + problem + ".");
            continue;
        }
        text += key + '\t' + value + "\r\n";
    }
    // Through the file layer the destination uses: a temporary beside the
    // file (a link's target), renamed over it, so a full disk, a file size
    // limit or a signal leaves the old settings whole.
    try {
        torvanel::OutputFile out(FileName);
        out.write(torvanel::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        out.commit();
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "modConfig.SaveConfig", error.what());
    }
    return left;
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
    // The file is replaced through a temporary beside it, so its folder must take one too.
    if (besideExists && access(beside.c_str(), W_OK) == 0 && access(ProgramFolder.c_str(), W_OK) == 0) return beside;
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
    // Through the file layer, as SaveConfig writes: an interrupted first start
    // (a signal, a full disk) leaves no half-written settings behind, and the
    // copy is a new file of the user's, writable whatever the seed's mode.
    fs::create_directories(UserFolder, ec);
    if (ec) throw clsError(-1, "modConfig.ChooseConfigFile", user + ": " + ec.message());
    std::ifstream in(seed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) throw clsError::FromErrno("modConfig.ChooseConfigFile", seed);
    try {
        torvanel::OutputFile out(user);
        out.write(torvanel::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        out.commit();
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "modConfig.ChooseConfigFile", error.what());
    }
    return user;
}
