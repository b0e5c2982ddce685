// Sprite lump names: four letters of the sprite, then a frame letter and a rotation
// digit (0 for every angle, 1 to 8 for one), optionally a second frame and rotation that
// the same picture stands for mirrored: TROOA1, TROOA2A8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvanel {

struct SpriteRotation {
    std::string frame; // sprite and frame letter: "TROOA"
    int rotation = 0;  // 0 to 8
};

// The frames and rotations a sprite lump of that name stands for; none when the name is
// not a sprite's.
inline std::vector<SpriteRotation> spriteRotations(const std::string& name) {
    std::vector<SpriteRotation> found;
    if (name.size() != 6 && name.size() != 8)
        return found;
    for (size_t at = 4; at + 1 < name.size(); at += 2) {
        const char rotation = name[at + 1];
        if (rotation < '0' || rotation > '8')
            return {};
        found.push_back({name.substr(0, 4) + name[at], rotation - '0'});
    }
    return found;
}

// The frames a sprite lump of that name stands for (none, one or two), each as a 64-bit
// key of its sprite and frame letter, without allocating: for the merge's own tables,
// which meet every sprite lump. Returns how many keys it wrote.
inline int spriteFrameKeys(const std::string& name, uint64_t (&keys)[2]) {
    if (name.size() != 6 && name.size() != 8)
        return 0;
    uint64_t sprite = 0;
    for (size_t i = 0; i < 4; ++i)
        sprite |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    int count = 0;
    for (size_t at = 4; at + 1 < name.size(); at += 2) {
        if (name[at + 1] < '0' || name[at + 1] > '8')
            return 0;
        keys[count++] = sprite | static_cast<uint64_t>(static_cast<unsigned char>(name[at])) << 32;
    }
    return count;
}

} // namespace torvanel
