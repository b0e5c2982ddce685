// Checks of the finished output for what a port would trip on, run before it is
// written: too many lumps for the original engine, sprite frames it refuses, animation
// ranges that merging or sorting broke, one name both a flat and a patch. Each finding
// names the lumps it is about; the run prints it as a warning starting with "Check: "
// and the report lists it under "checks". A clean output has no findings.
#pragma once

#include <string>
#include <vector>

#include "animatedlist.h"
#include "dehacked.h"
#include "reportterms.h"
#include "texturelist.h"
#include "wad.h"

namespace torvanel {

// The most lumps the original engine takes in one PWAD.
constexpr uint32_t maxPortableLumps = 4046;

struct CheckedOutput {
    const WAD* output = nullptr;
    const std::vector<ReportPart>* parts = nullptr; // one per output entry
    // The output's ANIMATED entries; without them the built-in animations are checked.
    const std::vector<AnimateDef>* animations = nullptr;
    // The output's textures: those of its TEXTURE1 in order, those of its TEXTURE2, and
    // their patches (none when null).
    const TextureList* textures = nullptr;
    // With an IWAD to play over: it, whether the output carries TEXTURE1 (which then
    // stands for the IWAD's textures too), and the textures the IWAD's TEXTURE1 and
    // TEXTURE2 define.
    const WAD* iwad = nullptr;
    bool texturesWritten = false;
    const TextureList* iwadTextures = nullptr;
    // The maps the output's UMAPINFO has entries for, upper-cased (none when null).
    const std::vector<std::string>* umapinfoMaps = nullptr;
    // The inputs' DEHACKED lumps, and whether they were merged into one.
    const DehackedList* dehacked = nullptr;
    bool mergeDehacked = false;
    // The options the remedies depend on.
    bool spriteFrames = false;
    bool sortNs = false;
    bool sortTextures = false;
};

// `inputs`: the inputs that were read, for how they had the frames of an animation.
std::vector<CheckFinding> checkOutput(const CheckedOutput& output, const std::vector<const WAD*>& inputs);

} // namespace torvanel
