// Fixtures for the GUI model's tests, in the model's names: WAD files and texture
// lumps built by the shared fixture kit (tests/support), which knows nothing of the
// model, so a fault in the model's writer or reader cannot cancel itself out; a
// temporary folder; little-endian helpers for reading results.
#pragma once

#include "clsWAD.h"

#include "bytes.h"
#include "tempdir.h"
#include "texturebuilder.h"
#include "wadbuilder.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fixture {

inline ByteString Bytes(std::string_view Text) { return testwad::textBytes(Text); }

// The bytes as text, for comparing files that hold text.
inline std::string Text(const ByteString& Data) { return std::string(Data.begin(), Data.end()); }

inline ByteString Filled(std::size_t Size, std::uint8_t Value) { return testwad::filled(Size, Value); }

inline std::int32_t GetS32(const ByteString& Data, std::size_t At) {
    return static_cast<std::int32_t>(testwad::getU32(Data, At));
}

inline std::int16_t GetS16(const ByteString& Data, std::size_t At) {
    return static_cast<std::int16_t>(testwad::getU16(Data, At));
}

inline void PutS32(ByteString& Data, std::size_t At, std::int32_t Value) {
    testwad::putU32(Data, At, static_cast<std::uint32_t>(Value));
}

// A WAD file's bytes: header, the lumps' data in order, directory. Names are raw
// 8-byte fields: the text given, cut or padded with zero bytes, so fields with
// embedded zeros or lower case can be made.
class WadBuilder {
public:
    explicit WadBuilder(std::string Id = "PWAD") : Builder_(std::move(Id)) {}

    WadBuilder& Lump(std::string_view Name, ByteString Data) {
        Builder_.lump(std::string(Name), std::move(Data));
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

    ByteString Build() const { return Builder_.bytes(); }

private:
    testwad::WadBuilder Builder_;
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
    return testwad::pnamesLump(std::vector<std::string>(Names.begin(), Names.end()));
}

// A Doom-layout TEXTURE1 lump.
inline ByteString Texture1(const std::vector<TextureDef>& Textures) {
    std::vector<testwad::TextureSpec> records;
    for (const TextureDef& t : Textures) {
        testwad::TextureSpec record{t.Name, t.Width, t.Height, {}};
        for (const PatchDef& p : t.Patches) record.patches.push_back({p.X, p.Y, p.Index});
        records.push_back(std::move(record));
    }
    return testwad::textureLump(records, testwad::Layout::doom);
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir : public testwad::TempDir {
public:
    std::string File(std::string_view Name) const { return (path() / Name).string(); }

    std::string Write(std::string_view Name, const ByteString& Data) const {
        testwad::writeFile(path() / Name, Data);
        return File(Name);
    }
};

inline ByteString ReadFile(const std::string& Path) { return testwad::readFile(Path); }

// Names of a file's directory as stored, 8 raw bytes each.
inline std::vector<std::string> StoredNames(const ByteString& File) {
    std::vector<std::string> names;
    std::int32_t count = GetS32(File, 4), dir = GetS32(File, 8);
    for (std::int32_t i = 0; i < count; ++i) {
        std::size_t at = static_cast<std::size_t>(dir) + 16 * static_cast<std::size_t>(i) + 8;
        names.emplace_back(&File.at(at), &File.at(at + 7) + 1);
    }
    return names;
}

// Writes the builder's WAD into the folder and opens it as a model would.
inline std::shared_ptr<clsWAD> Open(const TempDir& dir, const std::string& name, const WadBuilder& builder) {
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(dir.Write(name, builder.Build()));
    return wad;
}

// The names of an open WAD's directory as the model shows them.
inline std::vector<std::string> Names(const clsWAD& wad) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < wad.NumLumps(); ++i) names.push_back(wad.LumpName(i));
    return names;
}

}  // namespace fixture
