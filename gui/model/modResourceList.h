// modResourceList: the kinds of marker-delimited resources the merger handles.
//
// The value selects a clsResourceList's markers and the words used for it in
// messages; this module holds no code and no data of its own.
#pragma once

#include <cstdint>

enum ResourceType : std::int32_t {
    PatchType = 0,
    FlatType = 1,
    SpriteType = 2,
};
