// clsDuplicateQuestion and clsDuplicateAnswer: what the merge run asks about
// one differing duplicate, and what the user answers.
//
// The question gives the entry already merged (1) and the newer one (2):
// resource kinds name their lumps; textures come with the merged patch list
// to compose them from. Palette is the IWAD's PLAYPAL (empty when it has
// none) and NameProblem says why a new name cannot be taken (empty when it
// can); both, like the lists, are valid only while the question is asked.
//
// The answer: Selection 0 (nothing chosen, the merged entry stays), 1 (the
// merged entry) or 2 (the newer one); Renamed, when not empty, adds the newer
// entry under that name and decides over Selection; Always answers the rest
// of this kind in this PWAD the same way; RestOfPWAD answers every later
// duplicate of this PWAD, of any kind, the same way; Back returns to the
// previous duplicate of this PWAD (when Question.CanGoBack) and decides over
// everything else but Stopped; Stopped ends the merge.
//
// Number is the question's place among this run's questions (1 for the first)
// and Count their number where it is known, else 0: "37 of 183", or "37".
#pragma once

#include "modBytes.h"
#include "modResourceList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class clsResourceList;
class clsTexture;
class clsWAD;

struct clsDuplicateQuestion {
    static constexpr std::int32_t TextureKind = 3;

    std::int32_t Kind = PatchType;
    std::string Name;
    std::string TypeName;  // "Patch", "Flat", "Sprite" or "Texture"
    std::string WAD1, WAD2;
    std::shared_ptr<clsWAD> Source1, Source2;
    std::int32_t Lump1 = 0, Lump2 = 0;
    std::shared_ptr<clsTexture> Texture1, Texture2;
    clsResourceList* Patches = nullptr;
    const ByteString* Palette = nullptr;
    std::function<std::string(const std::string& Name)> NameProblem;
    std::int32_t Number = 0, Count = 0;
    bool CanGoBack = false;
};

struct clsDuplicateAnswer {
    std::int32_t Selection = 0;
    std::string Renamed;
    bool Always = false;
    bool RestOfPWAD = false;
    bool Back = false;
    bool Stopped = false;
};
