// Fixtures for the GUI model's tests: WAD files and texture lumps built by the
// shared fixture kit (tests/support) under the kit's own names, which knows
// nothing of the model, so a fault in the model's writer or reader cannot cancel
// itself out; a temporary folder; little-endian helpers for reading results.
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

// The kit's builders and readers, by their own names.
using testwad::filled;
using testwad::PatchSpec;
using testwad::pnamesLump;
using testwad::readFile;
using testwad::textBytes;
using testwad::TextureSpec;
using testwad::textureLump;

// The bytes as text, for comparing files that hold text.
inline std::string Text(const ByteString& Data) { return std::string(Data.begin(), Data.end()); }

inline std::int32_t GetS32(const ByteString& Data, std::size_t At) {
    return static_cast<std::int32_t>(testwad::getU32(Data, At));
}

inline std::int16_t GetS16(const ByteString& Data, std::size_t At) {
    return static_cast<std::int16_t>(testwad::getU16(Data, At));
}

inline void PutS32(ByteString& Data, std::size_t At, std::int32_t Value) {
    testwad::putU32(Data, At, static_cast<std::uint32_t>(Value));
}

// A WAD file's bytes: the kit's builder (raw 8-byte names: the text given, cut or
// padded with zero bytes, so fields with embedded zeros or lower case can be
// made), with the binary maps the model's tests build.
class WadBuilder : public testwad::WadBuilder {
public:
    explicit WadBuilder(std::string Id = "PWAD") : testwad::WadBuilder(std::move(Id)) {}

    WadBuilder& lump(std::string Name, ByteString Data) {
        testwad::WadBuilder::lump(std::move(Name), std::move(Data));
        return *this;
    }
    WadBuilder& lump(std::string Name, std::string_view Text) { return lump(std::move(Name), textBytes(Text)); }
    WadBuilder& marker(std::string Name) { return lump(std::move(Name), ByteString{}); }

    // Marker plus the ten binary map lumps, each holding its index byte so
    // tests can tell them apart after writing.
    WadBuilder& map(std::string Marker, std::uint8_t Tag, bool Behavior = false) {
        static const char* names[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                      "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP"};
        marker(std::move(Marker));
        for (int k = 0; k < 10; ++k) lump(names[k], ByteString{Tag, static_cast<std::uint8_t>(k + 1)});
        if (Behavior) lump("BEHAVIOR", ByteString{Tag, 11});
        return *this;
    }
};

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir : public testwad::TempDir {
public:
    std::string File(std::string_view Name) const { return (path() / Name).string(); }

    std::string Write(std::string_view Name, const ByteString& Data) const {
        testwad::writeFile(path() / Name, Data);
        return File(Name);
    }
};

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
    wad->WadOpen(dir.Write(name, builder.bytes()));
    return wad;
}

// The names of an open WAD's directory as the model shows them.
inline std::vector<std::string> Names(const clsWAD& wad) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < wad.NumLumps(); ++i) names.push_back(wad.LumpName(i));
    return names;
}

}  // namespace fixture
