// clsMergeRun: everything the Start button does, without the window.
//
// Start checks the inputs, loads the IWAD and every PWAD in list order into
// merged lists of the kinds the settings select, resolves differing
// duplicates (auto-pilot, or the duplicate dialog through the host, which
// returns the user's answer), and
// writes the destination. Every step is reported through Host.WriteLog, and
// so is each answer given in the dialog ("Chose b.wad's version"). After
// "Finished." a summary follows: per kind merged, the entries new, replaced,
// kept, renamed and skipped as exact duplicates; the number of maps; and per
// PWAD the lumps this merger does not carry (modSummary). An IWAD without a
// usable PLAYPAL is warned about after "Loading palette...".
//
// Before anything is logged or asked, every input is checked: the three
// fields, then the destination (not a folder or another kind of file, not
// the IWAD under any spelling or link), the IWAD and every PWAD opened
// ("<file name>: File is not a valid WAD file."), and the destination's
// folder able to take a new file. A failed check goes to Host.ReportInput
// and Start returns InputRejected. An existing destination is then replaced
// only when Host.ConfirmReplace agrees (a host without it replaces).
//
// The destination is built through the file layer the console merger uses
// (files.h): in a new temporary file beside the file its path leads to (a
// link is followed, and stays a link, a dangling one included; a name too
// long for a temporary beside it is shortened for the temporary only),
// renamed over it once the directory is written and every input is found
// unchanged since it was opened; a replaced file keeps its permissions. So
// a run that stops leaves an existing destination as it was, and a
// destination that is also an input is read whole before it is replaced.
// Start installs the layer's signal handlers (once per program): a signal
// that ends the program removes the temporary, and a file size limit fails
// the write ("File too large") instead of ending the program. Inputs are
// mapped without a descriptor (clsWAD), so thousands of PWADs merge under a
// small limit of open files. An error while the run works
// stops it: the temporary file goes, "Merge stopped." is logged,
// Host.ReportError gets the error's description (naming the destination,
// never the temporary) and Start returns Stopped. A stop the user asks for
// (Host.StopRequested, or the duplicate dialog stopped) does the same without
// the error.
//
// Whenever TEXTURE1 is written, a PNAMES is written before it whose entries
// are what TEXTURE1's patch numbers index: the merged patch list (patches
// merged) or the IWAD's PNAMES (patches not merged), followed by every other
// patch name a texture uses, in order of first use. Whenever a PNAMES is
// written, every texture of the IWAD that the destination's TEXTURE1 does not
// define still finds its own patches through it: where the IWAD's TEXTURE1
// (when the destination has none) or TEXTURE2 would not, the destination
// carries that lump again, numbered against its PNAMES.
#pragma once

#include "clsDuplicateQuestion.h"
#include "clsDuplicateReview.h"
#include "modBytes.h"
#include "modResourceList.h"

#include <cstdint>
#include <functional>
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
    // Asked after every log line and question; true stops the run.
    std::function<bool()> StopRequested;
    // Where the run is: Step of Steps done, and what it works on now
    // ("PWAD 2 of 3: sprites"). Optional.
    std::function<void(const std::string& What, std::int32_t Step, std::int32_t Steps)> Progress;
};

class clsMergeRun {
public:
    enum Result { InputRejected, Finished, Stopped };

    // Config belongs to the window and outlives the run.
    clsMergeRun(clsConfig& Config, clsMergeHost Host);

    Result Start(const std::string& IWAD, const std::string& Dest, const std::vector<std::string>& PWADs);
    // The IWAD's PLAYPAL as the last Start read it; empty when it has none.
    const ByteString& Palette() const { return Palette_; }

private:
    struct State;
    // The first problem with the inputs, or empty; opens the IWAD and the PWADs into S.
    std::string CheckInputs(State& S, const std::string& IWAD, const std::string& Dest,
                            const std::vector<std::string>& PWADs);
    bool ConfirmReplace(State& S, const std::string& Dest);
    void Run(State& S, const std::string& Dest);
    void ReplaceDestination(State& S, const std::string& Dest);
    void Ask(clsDuplicateQuestion& Question, std::function<std::string(const std::string&)> NameProblem);
    static std::string LumpNameInUse(State& S, const std::string& Name);
    static std::string TextureNameInUse(State& S, const std::string& Name);
    void MergeKind(State& S, const std::shared_ptr<clsWAD>& PWAD, ResourceType Kind);
    void MergeTextures(State& S, const std::shared_ptr<clsWAD>& PWAD);
    void MergeMaps(State& S, const std::shared_ptr<clsWAD>& PWAD);
    void WriteDestination(State& S, clsWAD& Dest);
    // The names TEXTURE1's patch numbers index before the textures add theirs:
    // the merged patch list (patches merged) or the IWAD's PNAMES.
    std::vector<std::string> PatchTable(State& S);
    // The IWAD's texture lumps the destination must carry again; null where not.
    struct IWADTextures {
        std::unique_ptr<clsTextureList> Texture1, Texture2;
    };
    IWADTextures CarryIWADTextures(State& S, std::vector<std::string>& Table, bool WritesTexture1);
    void ResetChoice();
    // The user's answer to Question, in the log; Kinds is the plural kind name.
    void LogChoice(const clsDuplicateQuestion& Question, const std::string& KindName);
    // The lines logged after "Finished.", with their indents.
    std::vector<std::pair<std::string, std::int32_t>> Summary(State& S);
    void Progress(const std::string& What);
    void Log(const std::string& Message, std::int32_t Indent, clsLogKind Kind = clsLogKind::Step);

    clsConfig& Config_;
    clsMergeHost Host_;
    ByteString Palette_;
    // The answer last given, which auto-pilot presets and "always" repeats.
    clsDuplicateAnswer Answer_;
    std::int32_t Step_ = 0, Steps_ = 0;
};

// Kind names with the first letter in upper case: "Patch", "Flat", "Sprite".
std::string CapitalFirst(const std::string& Text);
