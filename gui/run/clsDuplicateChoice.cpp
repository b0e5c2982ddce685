/*
 * Keeps the dialog's highlighted frame, rename and buttons in step. A Setup starts each question,
 * then Choose, Rename and Restore change the state until it closes. Pending is the only code here
 * that writes the rename fields, so label, flag and box agree.
 */
#include "clsDuplicateChoice.h"

#include "modUtil.h"

void clsDuplicateChoice::Pending(const std::string& Name) {
    Renamed = Name;
    RenamePending = !Name.empty();
    // A new name answers this duplicate alone.
    AlwaysEnabled = Name.empty();
    NameLabel = Name.empty() ? EntryName : Name;
}

// AlwaysTicked keeps its value here; the overload for a question clears it.
void clsDuplicateChoice::Setup(const std::string& Name, const std::string& TypeName) {
    EntryName = Name;
    // EntryName must be set first, because Pending copies it into the label.
    Pending(std::string());
    TypeLabel = TypeName + ": ";
    AcceptEnabled = false;
    Stopped = false;
    Selection = 0;
    NameProblem = nullptr;
}

void clsDuplicateChoice::Setup(const clsDuplicateQuestion& Question) {
    Setup(Question.Name, Question.TypeName);
    NameProblem = Question.NameProblem;
    // The run asks only while "always" is not in force, so the box starts clear.
    AlwaysTicked = false;
}

void clsDuplicateChoice::Choose(std::int32_t Which) {
    Selection = Which;
    AcceptEnabled = true;
}

std::string clsDuplicateChoice::Rename(const std::string& Answer) {
    const char* again = " Enter a name of 1 to 8 characters.";
    if (Answer.empty()) return std::string("The new name is empty.") + again;
    if (Answer.size() > NameFieldWidth) return Answer + " has more than 8 characters." + again;
    std::string name = UpperCase(Answer);
    if (name == UpperCase(EntryName)) return name + " is the entry's own name. Choose another name.";
    // Every refusal returns before the first assignment. The check sees the upper-case form:
    // "newwall" is tested as "NEWWALL".
    if (NameProblem)
        if (std::string problem = NameProblem(name); !problem.empty()) return problem + " Choose another name.";
    Pending(name);
    AlwaysTicked = false;
    AcceptEnabled = true;
    Selection = 0;
    return std::string();
}

void clsDuplicateChoice::Restore() { Pending(std::string()); }
