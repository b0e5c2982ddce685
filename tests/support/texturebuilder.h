// Builds PNAMES and TEXTURE1/TEXTURE2 lump bytes in code for fixtures, in the Doom or
// the Strife record layout, and parses them back independently of either program.
// Corrupt variants are made by patching or truncating the built bytes.
//
//   auto pnames = pnamesLump({"WALL1", "WALL2"});
//   auto texture1 = textureLump({{"DOOR1", 64, 128, {{0, 0, 1}}}}, Layout::doom);
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bytes.h"

namespace testwad {

enum class Layout { doom, strife };

struct PatchSpec {
    int16_t originX = 0;
    int16_t originY = 0;
    int16_t patch = 0; // number in PNAMES
    bool operator==(const PatchSpec&) const = default;
};

struct TextureSpec {
    std::string name;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<PatchSpec> patches;
    bool operator==(const TextureSpec&) const = default;
};

inline Bytes pnamesLump(const std::vector<std::string>& names) {
    Bytes b;
    appendU32(b, static_cast<uint32_t>(names.size()));
    for (const auto& name : names)
        appendName(b, name);
    return b;
}

inline size_t textureRecordSize(const TextureSpec& t, Layout layout) {
    return layout == Layout::strife ? 18 + 6 * t.patches.size() : 22 + 10 * t.patches.size();
}

// Records back to back after the offset table, in the Doom layout unless told. Doom
// records get non-zero flags and step direction bytes (and a zero colour map), which a
// reader must skip.
inline Bytes textureLump(const std::vector<TextureSpec>& textures, Layout layout = Layout::doom) {
    Bytes b;
    appendU32(b, static_cast<uint32_t>(textures.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 4 * textures.size());
    for (const auto& t : textures) {
        appendU32(b, offset);
        offset += static_cast<uint32_t>(textureRecordSize(t, layout));
    }
    for (const auto& t : textures) {
        appendName(b, t.name);
        appendU32(b, 0x8000); // flags
        appendU16(b, static_cast<uint16_t>(t.width));
        appendU16(b, static_cast<uint16_t>(t.height));
        if (layout == Layout::doom)
            appendU32(b, 0); // column directory
        appendU16(b, static_cast<uint16_t>(t.patches.size()));
        for (const auto& p : t.patches) {
            appendU16(b, static_cast<uint16_t>(p.originX));
            appendU16(b, static_cast<uint16_t>(p.originY));
            appendU16(b, static_cast<uint16_t>(p.patch));
            if (layout == Layout::doom) {
                appendU16(b, 1); // step direction
                appendU16(b, 0); // colour map
            }
        }
    }
    return b;
}

// Strict readers for well-formed lumps (throw std::runtime_error on anything out of bounds).
inline std::vector<std::string> parsePnames(const Bytes& b) {
    uint32_t count = getU32(b, 0);
    if (count > (b.size() - 4) / 8)
        throw std::runtime_error("PNAMES count beyond its data");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(nameAt(b, 4 + 8 * i));
    return names;
}

inline std::vector<TextureSpec> parseTextureLump(const Bytes& b, Layout layout) {
    uint32_t count = getU32(b, 0);
    if (count > (b.size() - 4) / 4)
        throw std::runtime_error("texture count beyond its data");
    std::vector<TextureSpec> textures;
    for (uint32_t i = 0; i < count; ++i) {
        size_t at = getU32(b, 4 + 4 * i);
        TextureSpec t;
        t.name = nameAt(b, at);
        t.width = static_cast<int16_t>(getU16(b, at + 12));
        t.height = static_cast<int16_t>(getU16(b, at + 14));
        size_t countAt = layout == Layout::strife ? at + 16 : at + 20;
        uint16_t patches = getU16(b, countAt);
        size_t entry = countAt + 2, entrySize = layout == Layout::strife ? 6 : 10;
        for (uint16_t k = 0; k < patches; ++k, entry += entrySize) {
            if (entry > b.size() || b.size() - entry < entrySize)
                throw std::runtime_error("patch entry outside the lump");
            t.patches.push_back({static_cast<int16_t>(getU16(b, entry)), static_cast<int16_t>(getU16(b, entry + 2)),
                                 static_cast<int16_t>(getU16(b, entry + 4))});
        }
        textures.push_back(std::move(t));
    }
    return textures;
}

} // namespace testwad
