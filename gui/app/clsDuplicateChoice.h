// clsDuplicateChoice: the state of the duplicate dialog, without the window.
//
// The dialog (frmDuplicate) shows this state and forwards its clicks here;
// the merge run reads the answer (Selection, Renamed) and the tick of
// "Always choose this WAD until the next one" (AlwaysTicked) from it, and
// presets the answer for auto-pilot. Selection is 0 (nothing chosen), 1 (the
// entry already merged, left) or 2 (the newer entry, right); the chosen
// frame is the highlighted one. The answer stays until the next Setup.
#pragma once

#include <cstdint>
#include <string>

class clsDuplicateChoice {
public:
    std::int32_t Selection = 0;
    std::string Renamed;
    std::string EntryName;

    std::string TypeLabel;  // "Patch: "
    std::string NameLabel;  // the entry's name, or the new name while a rename is pending
    bool AcceptEnabled = false;
    bool AlwaysEnabled = true;
    bool AlwaysTicked = false;
    bool RenamePending = false;

    void Setup(const std::string& Name, const std::string& TypeName);
    // A click on the first (1) or second (2) frame or picture.
    void Choose(std::int32_t Which);
    // What the rename button does with the input box's answer (empty when
    // cancelled): a new name of at most 8 upper-case characters, or nothing.
    void Rename(const std::string& Answer);
    void Restore();
    const char* RenameCaption() const { return RenamePending ? "Restore" : "Rename"; }
    // The frame to highlight: 0 none, 1 or 2.
    std::int32_t Highlighted() const { return Selection; }
};
