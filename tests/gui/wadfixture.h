// Fixtures for the GUI model's tests: WAD files and texture lumps built in
// code, a temporary folder, and little-endian helpers for reading results.
#pragma once

#include "clsWAD.h"
#include "modBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixture {

inline ByteString Bytes(std::string_view Text) { return ByteString(Text.begin(), Text.end()); }

inline ByteString Filled(std::size_t Size, std::uint8_t Value) { return ByteString(Size, Value); }

inline std::int32_t GetS32(const ByteString& Data, std::size_t At) {
    return static_cast<std::int32_t>(std::uint32_t{Data.at(At)} | std::uint32_t{Data.at(At + 1)} << 8 |
                                     std::uint32_t{Data.at(At + 2)} << 16 | std::uint32_t{Data.at(At + 3)} << 24);
}

inline std::int16_t GetS16(const ByteString& Data, std::size_t At) {
    return static_cast<std::int16_t>(Data.at(At) | Data.at(At + 1) << 8);
}

inline void PutS32(ByteString& Data, std::size_t At, std::int32_t Value) {
    for (int k = 0; k < 4; ++k) Data.at(At + k) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(Value) >> (8 * k));
}

// Builds a WAD file's bytes: header, the lumps' data in order, directory.
// Names are raw 8-byte fields: the text given, cut or padded with zero bytes,
// so fields with embedded zeros or lower case can be made.
class WadBuilder {
public:
    explicit WadBuilder(std::string Id = "PWAD") : Id_(std::move(Id)) {}

    WadBuilder& Lump(std::string_view Name, ByteString Data) {
        Lumps_.emplace_back(std::string(Name), std::move(Data));
        return *this;
    }
    WadBuilder& Marker(std::string_view Name) { return Lump(Name, {}); }

    // Marker plus the ten binary map lumps, each holding its index byte so
    // tests can tell them apart after writing.
    WadBuilder& Map(std::string_view Marker, std::uint8_t Tag, bool Behavior = false) {
        static const char* names[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP"};
        this->Marker(Marker);
        for (int k = 0; k < 10; ++k) Lump(names[k], ByteString{Tag, static_cast<std::uint8_t>(k + 1)});
        if (Behavior) Lump("BEHAVIOR", ByteString{Tag, 11});
        return *this;
    }

    ByteString Build() const {
        ByteString data;
        clsByteWriter dir;
        for (const auto& [name, bytes] : Lumps_) {
            dir.WriteS32(static_cast<std::int32_t>(12 + data.size()));
            dir.WriteS32(static_cast<std::int32_t>(bytes.size()));
            dir.WriteName(name);
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        clsByteWriter out;
        out.WriteName(Id_, 4);
        out.WriteS32(static_cast<std::int32_t>(Lumps_.size()));
        out.WriteS32(static_cast<std::int32_t>(12 + data.size()));
        ByteString file = out.Take();
        file.insert(file.end(), data.begin(), data.end());
        file.insert(file.end(), dir.Bytes().begin(), dir.Bytes().end());
        return file;
    }

private:
    std::string Id_;
    std::vector<std::pair<std::string, ByteString>> Lumps_;
};

struct PatchDef {
    std::int16_t X, Y, Index;
};
struct TextureDef {
    std::string Name;
    std::int16_t Width, Height;
    std::vector<PatchDef> Patches;
};

inline ByteString Pnames(std::initializer_list<std::string_view> Names) {
    clsByteWriter w;
    w.WriteS32(static_cast<std::int32_t>(Names.size()));
    for (auto name : Names) w.WriteName(name);
    return w.Take();
}

// A Doom-layout TEXTURE1 lump.
inline ByteString Texture1(const std::vector<TextureDef>& Textures) {
    clsByteWriter w;
    w.WriteS32(static_cast<std::int32_t>(Textures.size()));
    w.WriteZeros(4 * Textures.size());
    for (std::size_t i = 0; i < Textures.size(); ++i) {
        w.PatchU32(4 + 4 * i, static_cast<std::uint32_t>(w.Size()));
        const TextureDef& t = Textures[i];
        w.WriteName(t.Name);
        w.WriteU32(0);
        w.WriteS16(t.Width);
        w.WriteS16(t.Height);
        w.WriteU32(0);
        w.WriteS16(static_cast<std::int16_t>(t.Patches.size()));
        for (const PatchDef& p : t.Patches) {
            w.WriteS16(p.X);
            w.WriteS16(p.Y);
            w.WriteS16(p.Index);
            w.WriteU32(0);
        }
    }
    return w.Take();
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string stem = info != nullptr ? std::string(info->name()) : "wad";
        for (char& c : stem)
            if (c == '/') c = '_';
        Path_ = std::filesystem::temp_directory_path() / ("torvanel-gui-" + stem + "-" + std::to_string(rd()));
        std::filesystem::create_directories(Path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(Path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(std::string_view Name) const { return (Path_ / Name).string(); }

    std::string Write(std::string_view Name, const ByteString& Data) const {
        std::string path = File(Name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
        return path;
    }

private:
    std::filesystem::path Path_;
};

inline ByteString ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return ByteString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of a file's directory as stored, 8 raw bytes each.
inline std::vector<std::string> StoredNames(const ByteString& File) {
    std::vector<std::string> names;
    std::int32_t count = GetS32(File, 4), dir = GetS32(File, 8);
    for (std::int32_t i = 0; i < count; ++i)
        names.emplace_back(reinterpret_cast<const char*>(File.data() + dir + 16 * i + 8), 8);
    return names;
}

// Writes the builder's WAD into the folder and opens it as a model would.
inline std::shared_ptr<clsWAD> Open(const TempDir& dir, const std::string& name, const WadBuilder& builder) {
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(dir.Write(name, builder.Build()));
    return wad;
}

}  // namespace fixture
