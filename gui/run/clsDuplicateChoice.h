// clsDuplicateChoice: the state of the duplicate dialog, without the window.
//
// The dialog (frmDuplicate) shows this state and forwards its clicks and
// keys here; when it closes, Answer() is what it hands back to the merge run.
// Selection is 0 (nothing chosen), 1 (the entry already merged, left) or 2
// (the newer entry, right); the chosen frame is the highlighted one.
// AlwaysTicked is the box "Always choose this WAD until the next one"; a
// question of the run starts with it clear. Stopped is set when the user stops the merge from the dialog.
//
// Rename takes a new name only when it is a lump name (1 to 8 characters),
// not the entry's own, and free in the merge (NameProblem, given with the
// question); otherwise it says why and nothing changes.
#pragma once

#include "clsDuplicateQuestion.h"

#include <cstdint>
#include <functional>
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
    bool Stopped = false;
    // Why a name (upper case, 1 to 8 characters) cannot be taken, or empty.
    std::function<std::string(const std::string& Name)> NameProblem;

    void Setup(const std::string& Name, const std::string& TypeName);
    // Setup for a question of the run, with its name check and the box clear.
    void Setup(const clsDuplicateQuestion& Question);
    // A click on the first (1) or second (2) frame or picture.
    void Choose(std::int32_t Which);
    // What the rename button does with the input box's answer: the new name
    // in upper case, pending, and an empty result; or why it cannot be, and
    // nothing changed.
    std::string Rename(const std::string& Answer);
    void Stop() { Stopped = true; }
    void Restore();
    // A rename pending under Name, or none (empty): the name label and the box follow it.
    void Pending(const std::string& Name);
    const char* RenameCaption() const { return RenamePending ? "Restore" : "Rename"; }
    // The frame to highlight: 0 none, 1 or 2.
    std::int32_t Highlighted() const { return Selection; }
    // What the dialog hands back when it closes.
    clsDuplicateAnswer Answer() const {
        clsDuplicateAnswer answer;
        answer.Selection = Selection;
        answer.Renamed = Renamed;
        answer.Always = AlwaysTicked;
        answer.Stopped = Stopped;
        return answer;
    }
};
