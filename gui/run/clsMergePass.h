// clsMergePass: one pass of merging, from the IWAD's lists through every PWAD.
//
// Run loads the IWAD's entries of every merged kind, then each PWAD in list
// order: its patches, flats and sprites, its textures, its maps and, with
// "Carry every other lump", the rest of it. Patches, flats, sprites and
// textures go through one merge of entries (MergeEntries): an entry of a new
// name is added; one whose name is merged already is an exact duplicate
// (skipped) or a differing one, decided by the answer in force: auto-pilot's
// (the newer entry), the last answer while "always" (one kind) or "the rest
// of this PWAD" (every kind) holds, else Host.Decide's. A rename adds the
// newer entry under the new name; Selection 2 puts the newer entry in the
// merged one's place; anything else keeps the merged one.
//
// Every line goes through Host.Log, so the run can stop after any of them.
// The pass keeps, per PWAD, the tally of every kind and the fate of each lump.
#pragma once

#include "clsDuplicateQuestion.h"
#include "clsMergeRun.h"
#include "clsMergeState.h"
#include "modCoverage.h"

#include <cstddef>
#include <functional>
#include <string>

class clsConfig;

struct clsPassHost {
    std::function<void(const std::string& Message, std::int32_t Indent, clsLogKind Kind)> Log;
    std::function<void(const std::string& What)> Progress;
    // The user's answer to Question, a duplicate of the PWAD at that place in the list.
    std::function<clsDuplicateAnswer(clsDuplicateQuestion& Question, std::size_t PWAD)> Decide;
};

class clsMergePass {
public:
    clsMergePass(clsConfig& Config, const clsRunInputs& Inputs, const ByteString& Palette, clsPassHost Host);

    void Run();
    clsMerged& Merged() { return Merged_; }
    const clsMergeKinds& Kinds() const { return Kinds_; }
    const clsRunInputs& Inputs() const { return Inputs_; }

    // Why Name cannot be a renamed lump or texture, or empty (the dialog asks while it shows).
    std::string LumpNameProblem(const std::string& Name);
    std::string TextureNameProblem(const std::string& Name);

private:
    template <class Entries>
    void MergeEntries(Entries& Kind, clsKindTally& Tally);
    void MergeResources(ResourceType Kind);
    void MergeTextures();
    void MergeMaps();
    void CarryTheRest();
    const clsDuplicateAnswer& AnswerFor(clsDuplicateQuestion& Question);
    void LogChoice(const clsDuplicateQuestion& Question, const std::string& KindName);
    void ResetChoice(bool NextPWAD);

    clsConfig& Config_;
    const clsRunInputs& Inputs_;
    const ByteString& Palette_;
    clsPassHost Host_;
    clsMergeKinds Kinds_;
    bool AutoPilot_ = false;
    clsMerged Merged_;
    std::size_t Current_ = 0;  // the PWAD being merged
    // The answer in force, which auto-pilot presets and "always" repeats.
    clsDuplicateAnswer Answer_;
};

// Kind names with the first letter in upper case: "Patch", "Flat", "Sprite".
std::string CapitalFirst(const std::string& Text);
