// A texture pack of 200 changed entries over freedoom2, made from
// freedoom2's own lumps, and reviews of duplicates built from the model's
// lists the way a merge run finds them, for the list window's tests and its
// screenshots.
//
// MakeDuplicatePack writes a PWAD of 80 patches with the top half of their
// pixels recoloured, 40 flats with a square recoloured, 60 sprites of which
// 12 moved only their offsets (POSSA1 among them: 17, 50 → 29, 41) and 48
// are recoloured, and 20 textures: BRNPOIS cut to 64 × 128 and 19 whose
// last patch moved 8 pixels right, with the PNAMES they use.
//
// ReviewOf loads the IWAD's and each PWAD's patches, flats, sprites and
// textures into model lists and lists every entry whose name is already in
// the merge and whose content differs, in PWAD order and kind order, the
// newer entry taking the name's place (as taking the right side would).
// The lists live as long as the clsReviewSource.
#pragma once

#include "clsDuplicateReview.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "modBytes.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fixture {

inline constexpr const char* Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

struct clsPackCounts {
    int Patches = 0, Flats = 0, Sprites = 0, OffsetsOnly = 0, Textures = 0;
};

clsPackCounts MakeDuplicatePack(const std::string& Path, const std::string& Iwad = Freedoom2);

struct clsReviewSource {
    ByteString Palette;
    std::vector<std::shared_ptr<clsWAD>> WADs;
    std::vector<std::unique_ptr<clsResourceList>> Lists;
    std::vector<std::unique_ptr<clsTextureList>> Textures;
    clsResourceList Patches;  // every patch, for composing textures
    clsDuplicateReview Review;
    // The names the merge holds, per kind, for the questions' NameProblem.
    std::array<std::set<std::string>, 4> Names;
};

std::unique_ptr<clsReviewSource> ReviewOf(const std::string& Iwad, const std::vector<std::string>& PWADs);

}  // namespace fixture
