/*
 * Keeps the answer and control states consistent as the user chooses, renames or restores; Setup
 * resets them for each entry but leaves AlwaysTicked alone.
 */
#include "clsDuplicateChoice.h"

#include "modUtil.h"

void clsDuplicateChoice::Setup(const std::string& Name, const std::string& TypeName) {
    Renamed.clear();
    EntryName = Name;
    TypeLabel = TypeName + ": ";
    NameLabel = Name;
    AcceptEnabled = false;
    AlwaysEnabled = true;
    RenamePending = false;
    Selection = 0;
}

void clsDuplicateChoice::Choose(std::int32_t Which) {
    Selection = Which;
    AcceptEnabled = true;
}

void clsDuplicateChoice::Rename(const std::string& Answer) {
    // Cutting to 8 characters comes before the comparison, so a longer answer that shortens to the
    // current name changes nothing.
    std::string name = UpperCase(Answer.substr(0, 8));
    if (name.empty() || name == EntryName) return;
    Renamed = name;
    AlwaysTicked = false;
    AlwaysEnabled = false;
    RenamePending = true;
    NameLabel = name;
    AcceptEnabled = true;
    Selection = 0;
}

void clsDuplicateChoice::Restore() {
    AlwaysEnabled = true;
    RenamePending = false;
    NameLabel = EntryName;
    Renamed.clear();
}
