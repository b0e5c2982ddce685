// clsMergeState: what one merge run holds, inputs and merged lists apart.
//
// clsRunInputs lives for the whole run: the opened IWAD and PWADs, what the
// destination's path leads to and the destination being built. clsMerged
// is one pass of merging over them (a Back in the dialog, or a changed
// answer in the review, starts a new pass from the IWAD): the merged lists of
// every kind, the carried lumps, the map numbering and, per PWAD, the tally
// of every kind and what became of each of its lumps.
#pragma once

#include "clsCarryList.h"
#include "clsDuplicateQuestion.h"
#include "clsMapList.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "modCoverage.h"
#include "modSummary.h"

#include "files.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class clsWAD;

// The kinds of entry the run merges, tallies and asks about: the three
// resource kinds by their ResourceType, then textures.
enum clsEntryKind : std::int32_t {
    PatchEntries = PatchType,
    FlatEntries = FlatType,
    SpriteEntries = SpriteType,
    TextureEntries = clsDuplicateQuestion::TextureKind,
    nEntryKinds
};

inline constexpr std::array<ResourceType, 3> ResourceKinds = {PatchType, FlatType, SpriteType};

struct clsRunInputs {
    std::string Dest;
    std::shared_ptr<clsWAD> IWAD;
    std::vector<std::shared_ptr<clsWAD>> PWADs;
    // What the destination's path names, links followed; whether it exists.
    torvanel::FileInfo Target;
    bool TargetExists = false;
    // The PWAD that is also the destination, or -1.
    std::int32_t DestPWAD = -1;
    // The destination being built; gone with the inputs, its temporary with it.
    std::unique_ptr<torvanel::OutputFile> Output;
};

// What one PWAD brought in.
struct clsPWADTally {
    std::array<clsKindTally, nEntryKinds> Kinds;
    clsKindTally Carried;
    std::vector<clsFate> Fates;
    std::int32_t Maps = 0;
};

struct clsMerged {
    std::array<std::unique_ptr<clsResourceList>, ResourceKinds.size()> Lists;
    clsTextureList Textures;
    clsMapList Maps;
    clsCarryList Carried;
    std::int32_t Episode = 0;
    std::int32_t MapNumber = 0;
    std::vector<clsPWADTally> PWADs;

    clsResourceList& List(ResourceType Kind) {
        auto& list = Lists[static_cast<std::size_t>(Kind)];
        if (!list) {
            list = std::make_unique<clsResourceList>();
            list->SetResourceType(Kind);
        }
        return *list;
    }
};
