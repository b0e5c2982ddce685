// Sprite lump names: four letters of the sprite, then a frame letter and a rotation
// digit (0 for every angle, 1 to 8 for one), optionally a second frame and rotation that
// the same picture stands for mirrored: TROOA1, TROOA2A8.
#pragma once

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

} // namespace torvanel
