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
    if (NameProblem)
        if (std::string problem = NameProblem(name); !problem.empty()) return problem + " Choose another name.";
    Renamed = name;
    AlwaysTicked = false;
    AlwaysEnabled = false;
    RenamePending = true;
    NameLabel = name;
    AcceptEnabled = true;
    Selection = 0;
    return std::string();
}

void clsDuplicateChoice::Restore() {
    AlwaysEnabled = true;
    RenamePending = false;
    NameLabel = EntryName;
    Renamed.clear();
}
