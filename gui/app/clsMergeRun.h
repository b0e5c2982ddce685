// clsMergeRun: everything the Start button does, without the window.
//
// Start checks the three inputs, loads the IWAD and every PWAD in list order
// into merged lists of the kinds the settings select, resolves differing
// duplicates (auto-pilot, or the duplicate dialog through the host), and
// writes the destination. Every step is reported through Host.WriteLog.
//
// The destination is built in a new temporary file in its folder and renamed
// over it once the directory is written, so a run that stops leaves an
// existing destination as it was, and a destination that is also an input
// is read whole before it is replaced. An error while the run works stops
// it: the temporary file goes, "Merge stopped." is logged, Host.ReportError
// gets the error's description and Start returns Stopped.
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

#include "clsDuplicateChoice.h"
#include "modBytes.h"
#include "modResourceList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class clsConfig;
class clsResourceList;
class clsTexture;
class clsTextureList;
class clsWAD;

// One differing duplicate put to the user: the entry already merged (1) and
// the newer one (2). Resource kinds name their lumps; textures are given
// with the merged patch list to compose them from.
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
};

struct clsMergeHost {
    std::function<void(const std::string& Message, std::int32_t Indent)> WriteLog;
    // An input check failed: a message box with an exclamation icon.
    std::function<void(const std::string& Text)> ReportInput;
    // An error stopped the run.
    std::function<void(const std::string& Description)> ReportError;
    // Shows the duplicate dialog modally for Question; the answer is left in the run's choice.
    std::function<void(const clsDuplicateQuestion& Question)> AskDuplicate;
    // True when an existing file of that path is to be taken as the IWAD.
    std::function<bool(const std::string& Path)> FileExists;
    // Asked after every log line; true stops the run quietly (the program is ending).
    std::function<bool()> Cancelled;
};

class clsMergeRun {
public:
    enum Result { InputRejected, Finished, Stopped };

    // Config, Choice and Palette belong to the window and outlive the run.
    clsMergeRun(clsConfig& Config, clsDuplicateChoice& Choice, ByteString& Palette, clsMergeHost Host);

    Result Start(const std::string& IWAD, const std::string& Dest, const std::vector<std::string>& PWADs);

private:
    struct State;
    void Run(State& S, const std::string& IWAD, const std::string& Dest, const std::vector<std::string>& PWADs);
    void MergeKind(State& S, const std::shared_ptr<clsWAD>& PWAD, ResourceType Kind);
    void MergeTextures(State& S, const std::shared_ptr<clsWAD>& PWAD);
    void MergeMaps(State& S, const std::shared_ptr<clsWAD>& PWAD);
    void WriteDestination(State& S, clsWAD& Dest);
    // The IWAD's texture lumps the destination must carry again; null where not.
    struct IWADTextures {
        std::unique_ptr<clsTextureList> Texture1, Texture2;
    };
    IWADTextures CarryIWADTextures(State& S, std::vector<std::string>& Table, bool WritesTexture1);
    void ResetChoice();
    void Log(const std::string& Message, std::int32_t Indent);

    clsConfig& Config_;
    clsDuplicateChoice& Choice_;
    ByteString& Palette_;
    clsMergeHost Host_;
};

// Kind names with the first letter in upper case: "Patch", "Flat", "Sprite".
std::string CapitalFirst(const std::string& Text);
