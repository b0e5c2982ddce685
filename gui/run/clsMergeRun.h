// clsMergeRun: everything the Start button does, without the window.
//
// Start runs in phases. Check: the three fields, then the destination (not a
// folder or another kind of file, not the IWAD under any spelling or link),
// the IWAD and every PWAD opened ("<file name>: File is not a valid WAD
// file."), and the destination's folder able to take a new file; a failed
// check goes to Host.ReportInput and is logged, and Start returns
// InputRejected. An existing destination is then replaced only when
// Host.ConfirmReplace agrees (a host without it replaces); when the
// destination is one of the PWADs and some of its lumps would not be in the
// result, Host.ConfirmLoss is asked instead, with their number and kinds.
// Load: the IWAD and its palette (an IWAD without a usable PLAYPAL is warned
// about after "Loading palette..."). Merge: every PWAD in list order
// (clsMergePass), differing duplicates answered by auto-pilot, by the
// one-by-one dialog (Host.AskDuplicate) or, with "Review duplicates in a
// list", by one review of every duplicate (Host.ReviewDuplicates) after a
// first pass that only gathers them. Plan: what is about to be written
// (modPlan), logged and shown to Host.ConfirmPlan, which may cancel (auto-
// pilot does not ask). Write: the destination, section by section
// (modSections). Summarise: after "Finished.", per kind merged the entries
// new, replaced, kept, renamed and skipped as exact duplicates; the number of
// maps; and per PWAD the lumps not carried (modSummary). Answers, warnings,
// errors, the plan and the summary are logged as Decisions.
//
// The dialog's questions carry their number ("37", and "37 of 183" in the
// review) and whether Back can go to the previous duplicate of the same
// PWAD: a Back starts the merge over from the IWAD, giving the answers
// already given again without asking or logging, and asks the previous
// question anew. The review's Refresh does the same with the review's
// answers, so the merge that follows is the one those answers give in the
// dialog.
//
// The destination is built through the file layer the console merger uses
// (files.h, modDestination): in a new temporary file beside the file its
// path leads to (a link is followed, and stays a link, a dangling one
// included; a name too long for a temporary beside it is shortened for the
// temporary only), renamed over it once the directory is written and every
// input is found unchanged since it was opened; a replaced file keeps its
// permissions. So a run that stops leaves an existing destination as it was,
// and a destination that is also an input is read whole before it is
// replaced. Start installs the layer's signal handlers (once per program): a
// signal that ends the program removes the temporary, and a file size limit
// fails the write ("File too large") instead of ending the program. Inputs
// are mapped without a descriptor (clsWAD), so thousands of PWADs merge under
// a small limit of open files. An error while
// the run works stops it: the temporary file goes, the error and "Merge
// stopped. <destination> is unchanged." are logged, Host.ReportError gets
// the error's description (naming the destination, never the temporary) and
// Start returns Stopped. A stop the user asks for (Host.StopRequested, the
// dialog or the review stopped, the plan cancelled) does the same without
// the error.
#pragma once

#include "clsDuplicateQuestion.h"
#include "clsDuplicateReview.h"
#include "modBytes.h"
#include "modResourceList.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class clsConfig;
class clsResourceList;
class clsTexture;
class clsTextureList;
class clsWAD;

// What a log line is, for the window's "Decisions only" view: a Decision is an
// answer, a warning, an error, a line of the plan or of the summary; a Step is
// the rest of the work's account.
enum class clsLogKind { Step, Decision };

struct clsMergeHost {
    std::function<void(const std::string& Message, std::int32_t Indent, clsLogKind Kind)> WriteLog;
    // An input check failed: a message box with an exclamation icon.
    std::function<void(const std::string& Text)> ReportInput;
    // An error stopped the run.
    std::function<void(const std::string& Description)> ReportError;
    // Shows the duplicate dialog modally for Question and returns the user's answer.
    std::function<clsDuplicateAnswer(const clsDuplicateQuestion& Question)> AskDuplicate;
    // With "Review duplicates in a list" on: shows every differing duplicate at
    // once, after every PWAD is loaded and before any is merged, and returns
    // false when the user cancels (the run then stops as Stop stops it). The
    // answers are left in Review.Items.
    std::function<bool(clsDuplicateReview& Review)> ReviewDuplicates;
    // True when an existing file of that path is to be taken as the IWAD.
    std::function<bool(const std::string& Path)> FileExists;
    // Asked before an existing destination is replaced; false leaves it.
    std::function<bool(const std::string& Dest, const std::string& Question)> ConfirmReplace;
    // Asked in its place when the destination is a PWAD that would lose lumps
    // (No the default; asked even where the destination was confirmed before).
    // Optional: ConfirmReplace is asked when it is not set.
    std::function<bool(const std::string& Dest, const std::string& Question)> ConfirmLoss;
    // Shows the plan's lines (with their indents) before anything is
    // written; false cancels the run. Optional: a host without it writes.
    std::function<bool(const std::vector<std::pair<std::string, std::int32_t>>& Plan)> ConfirmPlan;
    // Asked after every log line and question; true stops the run.
    std::function<bool()> StopRequested;
    // Where the run is: Step of Steps done, and what it works on now
    // ("PWAD 2 of 3: sprites"). Optional.
    std::function<void(const std::string& What, std::int32_t Step, std::int32_t Steps)> Progress;
};

class clsMergePass;
struct clsRunInputs;
struct clsSection;

class clsMergeRun {
public:
    enum Result { InputRejected, Finished, Stopped };

    // Config belongs to the window and outlives the run.
    clsMergeRun(clsConfig& Config, clsMergeHost Host);
    ~clsMergeRun();

    Result Start(const std::string& IWAD, const std::string& Dest, const std::vector<std::string>& PWADs);
    // The IWAD's PLAYPAL as the last Start read it; empty when it has none.
    const ByteString& Palette() const { return Palette_; }

private:
    using Lines = std::vector<std::pair<std::string, std::int32_t>>;
    // A duplicate's place in a run: its PWAD, kind and name, and how many of
    // that name and kind the PWAD brought before it.
    struct Key {
        std::size_t PWAD;
        std::int32_t Kind;
        std::string Name;
        std::int32_t Occurrence;
        auto operator<=>(const Key&) const = default;
    };
    struct Given {
        Key Where;
        std::string TypeName;
        clsDuplicateAnswer Answer;
    };
    enum class Mode { Ask, Gather, Apply };

    Result Reject(const std::string& Message);
    // The first problem with the inputs, or empty; opens the IWAD and the PWADs into Inputs.
    std::string CheckInputs(clsRunInputs& Inputs, const std::string& IWAD, const std::string& Dest,
                            const std::vector<std::string>& PWADs);
    bool ConfirmReplace(clsRunInputs& Inputs);
    Lines Run(clsRunInputs& Inputs);
    void LoadPalette(clsRunInputs& Inputs);
    std::unique_ptr<clsMergePass> NewPass(clsRunInputs& Inputs);
    std::unique_ptr<clsMergePass> Merge(clsRunInputs& Inputs);
    void Review(clsRunInputs& Inputs);
    void Gather(clsRunInputs& Inputs, clsDuplicateReview& Review);
    void Write(clsRunInputs& Inputs, const std::vector<clsSection>& Sections);
    clsDuplicateAnswer Decide(clsDuplicateQuestion& Question, std::size_t PWAD);
    clsDuplicateAnswer Ask(clsDuplicateQuestion& Question, const Key& Where);
    Lines Summary(clsMergePass& Pass);
    void Progress(const std::string& What);
    void Log(const std::string& Message, std::int32_t Indent, clsLogKind Kind = clsLogKind::Step);

    clsConfig& Config_;
    clsMergeHost Host_;
    ByteString Palette_;
    std::int32_t Step_ = 0, Steps_ = 0;
    Mode Mode_ = Mode::Ask;
    // Lines are not shown while a pass gives answers already given again.
    bool Silent_ = false;
    // The answers given in the dialog, in the order asked, and how many of
    // them the pass under way has given again.
    std::vector<Given> Given_;
    std::size_t Replayed_ = 0;
    // Per pass: how many duplicates of each PWAD, kind and name were met.
    std::map<Key, std::int32_t> Met_;
    // The review's answers by place, and the pass its questions belong to.
    std::map<Key, clsDuplicateAnswer> Reviewed_;
    clsDuplicateReview* Gathering_ = nullptr;
    std::unique_ptr<clsMergePass> ReviewPass_;
};
