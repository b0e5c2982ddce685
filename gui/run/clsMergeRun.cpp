#include "clsMergeRun.h"

#include "clsError.h"
#include "clsMapList.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modConfig.h"
#include "modSHA256.h"
#include "modSummary.h"
#include "modUtil.h"

#include "files.h"

#include <array>
#include <filesystem>
#include <set>

namespace {

constexpr std::array<ResourceType, 3> Kinds = {PatchType, FlatType, SpriteType};

const char* MergeKey(ResourceType Kind) {
    switch (Kind) {
    case PatchType: return "MergePatches";
    case FlatType: return "MergeFlats";
    default: return "MergeSprites";
    }
}

// The way into the destination, through the file layer the console merger
// uses too: a new temporary beside the file the path leads to (a link is
// followed and stays a link; a long name is shortened for the temporary),
// removed by every way out, renamed over the file by Commit. Failures name
// Dest, never the hidden temporary.
std::unique_ptr<torvanel::OutputFile> OpenDestination(const std::string& Dest) {
    // A WAD file is built with its header written last, so never into a pipe
    // or a device; one put in the destination's place since the input checks
    // (opening a pipe would wait for a reader) is refused here too.
    const torvanel::FileKind kind = torvanel::inspectFile(Dest).kind;
    if (kind != torvanel::FileKind::missing && kind != torvanel::FileKind::regular &&
        kind != torvanel::FileKind::folder)
        throw clsError(-1, "clsMergeRun.Start", Dest + " is not a regular file. Choose a destination WAD file.");
    try {
        return std::make_unique<torvanel::OutputFile>(Dest);
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "clsMergeRun.Start", error.what());
    }
}

// An error of the file being built, told about the destination it becomes.
clsError AboutDestination(const clsError& Error, const std::string& Temporary, const std::string& Dest) {
    std::string description = Error.Description;
    for (std::size_t at = description.find(Temporary); at != std::string::npos;
         at = description.find(Temporary, at + Dest.size()))
        description.replace(at, Temporary.size(), Dest);
    return clsError(Error.Number, Error.Source, description);
}

// The message for an input that does not open: the file's name, then why.
std::string OpenProblem(const std::string& Path, const clsError& Error) {
    // The system's errors already name the file.
    if (Error.Number != -1) return Error.Description;
    return std::filesystem::path(Path).filename().string() + ": " + Error.Description;
}

// Whatever the spelling or link: the same file is the same device and inode.
bool SameFile(const torvanel::FileInfo& A, const std::string& Path) {
    const torvanel::FileInfo b = torvanel::inspectFile(Path);
    return A.kind != torvanel::FileKind::missing && b.kind != torvanel::FileKind::missing && A.identity == b.identity;
}

// The user (the Stop button, the duplicate dialog, the program's exit) asked the run to stop.
struct StopAsked {};

}  // namespace

std::string CapitalFirst(const std::string& Text) {
    std::string out = Text;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

struct clsMergeRun::State {
    std::array<std::unique_ptr<clsResourceList>, 3> Lists;
    clsTextureList Textures;
    clsMapList Maps;
    std::shared_ptr<clsWAD> IWAD;
    std::vector<std::shared_ptr<clsWAD>> PWADs;
    std::int32_t Episode = 0;
    std::int32_t MapNumber = 0;
    // What the destination's path names, links followed.
    torvanel::FileInfo Target;
    // The destination being built; gone with the state, its temporary with it.
    std::unique_ptr<torvanel::OutputFile> Output;
    // For the summary: per kind (the three resource kinds, then textures)
    // what became of each entry; per PWAD which lumps the run took in.
    std::array<clsKindTally, 4> Tallies;
    std::vector<std::vector<bool>> Carried;
    std::int32_t MapsMerged = 0;
    std::size_t Current = 0;  // the PWAD being merged

    void Carry(std::size_t PWAD, std::int32_t Lump) {
        auto& carried = Carried[PWAD];
        if (Lump >= 0 && static_cast<std::size_t>(Lump) < carried.size()) carried[static_cast<std::size_t>(Lump)] = true;
    }

    clsResourceList& List(ResourceType Kind) {
        auto& list = Lists[static_cast<std::size_t>(Kind)];
        if (!list) {
            list = std::make_unique<clsResourceList>();
            list->SetResourceType(Kind);
        }
        return *list;
    }
};

clsMergeRun::clsMergeRun(clsConfig& Config, clsMergeHost Host) : Config_(Config), Host_(std::move(Host)) {}

clsMergeRun::Result clsMergeRun::Start(const std::string& IWAD, const std::string& Dest,
                                       const std::vector<std::string>& PWADs) {
    if (IWAD.empty() || !Host_.FileExists(IWAD)) {
        Host_.ReportInput("No IWAD selected.");
        return InputRejected;
    }
    if (Dest.empty()) {
        Host_.ReportInput("No destination WAD selected.");
        return InputRejected;
    }
    if (PWADs.empty()) {
        Host_.ReportInput("No PWADs added to the list.");
        return InputRejected;
    }

    // A signal that ends the program removes the temporary destination; a
    // file size limit fails the write instead of ending the program. (Once:
    // the program's start-up has usually installed them already.)
    torvanel::installSignalHandlers();
    std::vector<std::pair<std::string, std::int32_t>> summary;
    Result result = Finished;
    std::string failure;
    {
        State state;
        // Everything that can be wrong with the inputs is found before the first
        // question, so no answer the user gives is thrown away by it.
        if (std::string problem = CheckInputs(state, IWAD, Dest, PWADs); !problem.empty()) {
            Host_.ReportInput(problem);
            return InputRejected;
        }
        if (!ConfirmReplace(state, Dest)) return InputRejected;
        Answer_ = clsDuplicateAnswer();
        try {
            Run(state, Dest);
        } catch (const StopAsked&) {
            result = Stopped;
        } catch (const clsError& error) {
            result = Stopped;
            failure = error.Description;
        } catch (const std::exception& error) {
            result = Stopped;
            failure = error.what();
        }
        if (result == Finished) summary = Summary(state);
        // The state goes here, closing every source file and removing the
        // temporary destination of a run that stopped.
    }
    if (result == Stopped) {
        Host_.WriteLog("Merge stopped.", 0, clsLogKind::Decision);
        if (!failure.empty()) Host_.ReportError(failure);
        return Stopped;
    }
    Host_.WriteLog("Finished.", 0, clsLogKind::Decision);
    for (const auto& [line, indent] : summary) Host_.WriteLog(line, indent, clsLogKind::Decision);
    return Finished;
}

std::string clsMergeRun::CheckInputs(State& S, const std::string& IWAD, const std::string& Dest,
                                     const std::vector<std::string>& PWADs) {
    // The destination is written where its path leads: through a link, to the
    // link's file (a dangling link's too), so the link stays a link.
    S.Target = torvanel::inspectFile(Dest);
    if (S.Target.kind != torvanel::FileKind::missing) {
        if (S.Target.kind == torvanel::FileKind::folder) return Dest + " is a folder. Choose a destination WAD file.";
        if (S.Target.kind != torvanel::FileKind::regular)
            return Dest + " is not a regular file. Choose a destination WAD file.";
        if (SameFile(S.Target, IWAD)) return "The destination " + Dest + " is the IWAD. Choose another destination WAD.";
    }

    try {
        S.IWAD = std::make_shared<clsWAD>();
        S.IWAD->WadOpen(IWAD);
    } catch (const clsError& error) {
        return OpenProblem(IWAD, error);
    }
    for (const std::string& path : PWADs) {
        try {
            auto pwad = std::make_shared<clsWAD>();
            pwad->WadOpen(path);
            S.PWADs.push_back(std::move(pwad));
        } catch (const clsError& error) {
            return OpenProblem(path, error);
        }
    }

    // The folder must take the temporary file the destination is built in
    // (made and removed again here).
    try {
        OpenDestination(Dest);
    } catch (const clsError& error) {
        return error.Description;
    }
    return std::string();
}

bool clsMergeRun::ConfirmReplace(State& S, const std::string& Dest) {
    if (S.Target.kind == torvanel::FileKind::missing || !Host_.ConfirmReplace) return true;
    bool isPwad = false;
    for (const auto& pwad : S.PWADs)
        if (SameFile(S.Target, pwad->WadName())) isPwad = true;
    return Host_.ConfirmReplace(Dest, Dest + " already exists" + (isPwad ? " and is one of the PWADs to merge" : "") +
                                          ".\nDo you want to replace it?");
}

void clsMergeRun::Log(const std::string& Message, std::int32_t Indent, clsLogKind Kind) {
    // Every log line lets the window's events run; a stop asked for meanwhile ends the run here.
    Host_.WriteLog(Message, Indent, Kind);
    if (Host_.StopRequested && Host_.StopRequested()) throw StopAsked{};
}

void clsMergeRun::Ask(clsDuplicateQuestion& Question, std::function<std::string(const std::string&)> NameProblem) {
    // The dialog checks a new name against the merge while it asks.
    Question.NameProblem = std::move(NameProblem);
    Question.Palette = &Palette_;
    Answer_ = Host_.AskDuplicate(Question);
    if (Answer_.Stopped || (Host_.StopRequested && Host_.StopRequested())) throw StopAsked{};
}

std::string clsMergeRun::LumpNameInUse(State& S, const std::string& Name) {
    // A lump of this name anywhere in the destination or the IWAD would be
    // taken for the renamed one (or it for them) by a port's look-up.
    for (const auto& list : S.Lists)
        if (list)
            for (std::int32_t i = 0; i < list->nLumps(); ++i)
                if (UpperCase(list->GetLump(i)->Name()) == Name)
                    return Name + " is already used by a " + list->TypeName(false) + ".";
    for (std::int32_t i = 0; i < S.IWAD->NumLumps(); ++i)
        if (UpperCase(S.IWAD->LumpName(i)) == Name) return Name + " is already used by a lump of the IWAD.";
    return std::string();
}

std::string clsMergeRun::TextureNameInUse(State& S, const std::string& Name) {
    for (std::int32_t i = 0; i < S.Textures.nTextures(); ++i)
        if (UpperCase(TrimNulls(S.Textures.GetTexture(i)->Name())) == Name)
            return Name + " is already used by a texture.";
    return std::string();
}

void clsMergeRun::LogChoice(const clsDuplicateQuestion& Question, const std::string& KindName) {
    // A rename logs itself ("Renamed to ") when it is carried out.
    if (!Answer_.Renamed.empty()) return;
    const std::string& chosen = Answer_.Selection == 2 ? Question.WAD2 : Question.WAD1;
    std::string line = "Chose " + std::filesystem::path(chosen).filename().string() + "'s version";
    if (Answer_.Always)
        line += ", and the same for the rest of the " + KindName + " of " +
                std::filesystem::path(Question.WAD2).filename().string();
    Log(line, 3);
}

std::vector<std::pair<std::string, std::int32_t>> clsMergeRun::Summary(State& S) {
    std::vector<std::pair<std::string, std::int32_t>> lines{{"Summary:", 0}};
    for (ResourceType kind : Kinds)
        if (Config_.Flag(MergeKey(kind)))
            lines.emplace_back(
                TallyLine(CapitalFirst(S.List(kind).TypeName(true)), S.Tallies[static_cast<std::size_t>(kind)]), 1);
    if (Config_.Flag("MergeTextures")) lines.emplace_back(TallyLine("Textures", S.Tallies[3]), 1);
    if (Config_.Flag("MergeMaps")) lines.emplace_back("Maps: " + std::to_string(S.MapsMerged) + " merged", 1);
    for (std::size_t i = 0; i < S.PWADs.size(); ++i)
        if (std::string line = NotMergedLine(*S.PWADs[i], S.Carried[i]); !line.empty()) lines.emplace_back(line, 1);
    return lines;
}

void clsMergeRun::ResetChoice() {
    Answer_.Always = false;
    if (Config_.Flag("AutoPilot")) {
        Answer_.Selection = 2;
        Answer_.Renamed.clear();
    }
}

void clsMergeRun::Progress(const std::string& What) {
    if (Host_.Progress) Host_.Progress(What, Step_, Steps_);
    ++Step_;
}

void clsMergeRun::Run(State& S, const std::string& Dest) {
    // One step for the IWAD, one for each kind of each PWAD, one for the destination.
    std::int32_t kinds = 0;
    for (ResourceType kind : Kinds) kinds += Config_.Flag(MergeKey(kind)) ? 1 : 0;
    kinds += (Config_.Flag("MergeTextures") ? 1 : 0) + (Config_.Flag("MergeMaps") ? 1 : 0);
    Step_ = 0;
    Steps_ = 2 + kinds * static_cast<std::int32_t>(S.PWADs.size());
    InitSHA256();
    if (Config_.Flag("AutoPilot")) Log("Auto-pilot enabled.", 0);

    Log("Loading IWAD...", 0);
    Progress("IWAD");

    Log("Loading palette...", 1);
    // Without a PLAYPAL the previews show placeholders; nothing is read outside the IWAD's lumps.
    std::int32_t playpal = S.IWAD->NumForName("PLAYPAL");
    Palette_ = playpal == -1 ? ByteString() : S.IWAD->LumpGet(playpal);
    if (playpal == -1)
        Log("Warning: the IWAD has no PLAYPAL; the duplicate dialog shows placeholders instead of pictures.", 1);
    else if (Palette_.size() < 768)
        Log("Warning: the IWAD's PLAYPAL is shorter than one palette (768 bytes); the duplicate dialog shows "
            "placeholders instead of pictures.", 1);

    for (ResourceType kind : Kinds) {
        if (!Config_.Flag(MergeKey(kind))) continue;
        clsResourceList& list = S.List(kind);
        Log("Loading " + list.TypeName(true) + "...", 1);
        list.LoadFromWAD(S.IWAD, true);
    }
    if (Config_.Flag("MergeTextures")) {
        Log("Loading textures...", 1);
        S.Textures.LoadFromWAD(*S.IWAD, true);
        Log("Remapping texture patch indices to names...", 1);
        S.Textures.RemapPatchNames();
    }

    S.MapNumber = 0;
    S.Episode = Config_.Flag("EpisodeMapNames") ? 1 : 0;

    S.Carried.clear();
    for (const auto& pwad : S.PWADs) S.Carried.emplace_back(static_cast<std::size_t>(pwad->NumLumps()), false);
    for (std::size_t i = 0; i < S.PWADs.size(); ++i) {
        const auto& pwad = S.PWADs[i];
        S.Current = i;
        const std::string which = "PWAD " + std::to_string(i + 1) + " of " + std::to_string(S.PWADs.size()) + ": ";
        Log("Loading WAD " + pwad->WadName() + "...", 0);
        for (ResourceType kind : Kinds)
            if (Config_.Flag(MergeKey(kind))) {
                Progress(which + S.List(kind).TypeName(true));
                MergeKind(S, pwad, kind);
            }
        if (Config_.Flag("MergeTextures")) {
            Progress(which + "textures");
            MergeTextures(S, pwad);
        }
        if (Config_.Flag("MergeMaps")) {
            Progress(which + "maps");
            MergeMaps(S, pwad);
        }
    }

    // Textures that need more patch names than their 16-bit numbers reach
    // stop the run here, before the destination is touched.
    if (Config_.Flag("MergeTextures") && S.Textures.PWADTextures())
        if (std::string problem = S.Textures.PatchTableOverflow(PatchTable(S)); !problem.empty())
            throw clsError(-1, "clsMergeRun.Start", problem);

    Log("Creating " + Dest + "...", 0);
    Progress("Writing the destination");
    S.Output = OpenDestination(Dest);
    const std::string& temporary = S.Output->temporaryPath();
    try {
        clsWAD dest;
        dest.WadNew(temporary);
        WriteDestination(S, dest);
        Log("Cleaning up...", 0);
        dest.Update();
        dest.WadClose();
    } catch (const clsError& error) {
        throw AboutDestination(error, temporary, Dest);
    }
    // What was written came from inputs that are still the files they were.
    S.IWAD->CheckUnchanged("clsMergeRun.Start");
    for (const auto& pwad : S.PWADs) pwad->CheckUnchanged("clsMergeRun.Start");
    ReplaceDestination(S, Dest);
}

void clsMergeRun::ReplaceDestination(State& S, const std::string&) {
    // The new file takes the old one's permissions (a new name gets the usual
    // ones from the umask) and is renamed over it.
    try {
        S.Output->commit();
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "clsMergeRun.Start", error.what());
    }
}

void clsMergeRun::MergeKind(State& S, const std::shared_ptr<clsWAD>& PWAD, ResourceType Kind) {
    clsResourceList& merged = S.List(Kind);
    clsResourceList loaded;
    loaded.SetResourceType(Kind);
    ResetChoice();
    Log("Loading " + merged.TypeName(true) + "...", 1);
    loaded.LoadFromWAD(PWAD, false);
    Log(std::to_string(loaded.nLumps()) + " " + merged.TypeName(true), 2);

    clsKindTally& tally = S.Tallies[static_cast<std::size_t>(Kind)];
    for (std::int32_t i = 0; i < loaded.nLumps(); ++i) {
        auto lump = loaded.GetLump(i);
        S.Carry(S.Current, lump->LumpIndex);
        std::int32_t found = merged.NumForName(lump->Name());
        if (found == -1) {
            merged.AddLump()->ReplaceWith(*lump);
            ++tally.New;
            continue;
        }
        auto existing = merged.GetLump(found);
        Log("Duplicate " + merged.TypeName(false) + " " + lump->Name(), 2);
        if (lump->GetHash() == existing->GetHash()) {
            Log("Exact duplicate, using original version", 3);
            ++tally.Exact;
            continue;
        }
        if (!Config_.Flag("AutoPilot") && !Answer_.Always) {
            clsDuplicateQuestion question;
            question.Kind = Kind;
            question.Name = lump->Name();
            question.TypeName = CapitalFirst(merged.TypeName(false));
            question.WAD1 = existing->Source->WadName();
            question.WAD2 = lump->Source->WadName();
            question.Source1 = existing->Source;
            question.Lump1 = existing->LumpIndex;
            question.Source2 = lump->Source;
            question.Lump2 = lump->LumpIndex;
            Ask(question, [&S](const std::string& Name) { return LumpNameInUse(S, Name); });
            LogChoice(question, merged.TypeName(true));
        }
        if (!Answer_.Renamed.empty()) {
            auto renamed = merged.AddLump();
            renamed->ReplaceWith(*lump);
            renamed->SetName(Answer_.Renamed);
            Log("Renamed to " + renamed->Name(), 3);
            ++tally.Renamed;
        } else if (Answer_.Selection == 2) {
            existing->ReplaceWith(*lump);
            ++tally.Replaced;
        } else {
            ++tally.Kept;
        }
    }
}

void clsMergeRun::MergeTextures(State& S, const std::shared_ptr<clsWAD>& PWAD) {
    clsTextureList loaded;
    Log("Loading textures...", 1);
    loaded.LoadFromWAD(*PWAD, false);
    Log(std::to_string(loaded.nTextures()) + " textures", 2);
    Log("Remapping texture patch indices to names...", 2);
    loaded.RemapPatchNames();
    ResetChoice();

    S.Carry(S.Current, PWAD->NumForName("TEXTURE1"));
    S.Carry(S.Current, PWAD->NumForName("PNAMES"));
    clsKindTally& tally = S.Tallies[3];
    for (std::int32_t i = 0; i < loaded.nTextures(); ++i) {
        auto texture = loaded.GetTexture(i);
        std::int32_t found = S.Textures.NumForName(texture->Name());
        if (found == -1) {
            S.Textures.AddTexture()->ReplaceWith(*texture);
            ++tally.New;
            continue;
        }
        auto existing = S.Textures.GetTexture(found);
        if (texture->IsEqual(*existing)) {
            ++tally.Exact;
            continue;
        }
        // Texture names keep their 8-byte field; the log and the dialog show them without the zeros.
        const std::string shown = TrimNulls(texture->Name());
        Log("Duplicate Texture " + shown, 2);
        if (!Config_.Flag("AutoPilot") && !Answer_.Always) {
            clsDuplicateQuestion question;
            question.Kind = clsDuplicateQuestion::TextureKind;
            question.Name = shown;
            question.TypeName = "Texture";
            question.WAD1 = existing->SourceName;
            question.WAD2 = texture->SourceName;
            question.Texture1 = existing;
            question.Texture2 = texture;
            question.Patches = &S.List(PatchType);
            Ask(question, [&S](const std::string& Name) { return TextureNameInUse(S, Name); });
            LogChoice(question, "textures");
        }
        if (!Answer_.Renamed.empty()) {
            auto renamed = S.Textures.AddTexture();
            renamed->ReplaceWith(*texture);
            // Stored like a name read from a file, so a later texture of that name is found.
            renamed->SetName(PadNulls(Answer_.Renamed));
            Log("Renamed to " + TrimNulls(renamed->Name()), 3);
            ++tally.Renamed;
        } else if (Answer_.Selection == 2) {
            existing->ReplaceWith(*texture);
            ++tally.Replaced;
        } else {
            ++tally.Kept;
        }
    }
}

void clsMergeRun::MergeMaps(State& S, const std::shared_ptr<clsWAD>& PWAD) {
    clsMapList loaded;
    Log("Loading maps...", 1);
    loaded.LoadFromWAD(PWAD);
    Log(std::to_string(loaded.nMaps()) + " maps", 2);
    const bool episodes = Config_.Flag("EpisodeMapNames");
    S.Carry(S.Current, PWAD->NumForName("MAPINFO"));
    for (std::int32_t i = 0; i < loaded.nMaps(); ++i) {
        const std::int32_t marker = loaded.GetMap(i)->LumpIndex;
        S.Carry(S.Current, marker);
        for (std::int32_t lump : clsMapList::MapLumps(*PWAD, marker)) S.Carry(S.Current, lump);
        ++S.MapsMerged;
        ++S.MapNumber;
        if (episodes && S.MapNumber > 9) {
            S.MapNumber = 1;
            ++S.Episode;
        }
        auto map = S.Maps.AddMap();
        map->ReplaceWith(*loaded.GetMap(i));
        map->Episode = S.Episode;
        map->Map = S.MapNumber;
    }
}

namespace {

// The name a port looks a patch up by: trimmed and in upper case.
std::string PatchKey(const std::string& Name) { return UpperCase(TrimNulls(Name)); }

// True when every placement of Texture, numbered against its own file's
// PNAMES, names the same patch in Table; a number outside both names nothing
// either way.
bool Resolves(const clsTexture& Texture, const std::vector<std::string>& Table) {
    for (std::int32_t i = 0; i < Texture.nPatches(); ++i) {
        const auto patch = Texture.GetPatch(i);
        const bool inTable = patch->PatchIndex >= 0 && static_cast<std::size_t>(patch->PatchIndex) < Table.size();
        if (patch->PatchName != (inTable ? PatchKey(Table[static_cast<std::size_t>(patch->PatchIndex)]) : ""))
            return false;
    }
    return true;
}

}  // namespace

clsMergeRun::IWADTextures clsMergeRun::CarryIWADTextures(State& S, std::vector<std::string>& Table,
                                                         bool WritesTexture1) {
    // A port reads the IWAD's TEXTURE1 and TEXTURE2 against the last PNAMES it
    // finds, which is now the destination's: an IWAD texture the destination
    // does not define again must still find its own patches there. Where one
    // would not, the IWAD's lump is written again, numbered against Table
    // (which may grow at its end; earlier numbers stay).
    IWADTextures carried;
    auto own = [&](const char* Lump) {
        auto list = std::make_unique<clsTextureList>();
        list->LoadFromWAD(*S.IWAD, true, Lump);
        list->RemapPatchNames();
        return list;
    };
    auto allResolve = [&](const clsTextureList& List) {
        for (std::int32_t i = 0; i < List.nTextures(); ++i)
            if (!Resolves(*List.GetTexture(i), Table)) return false;
        return true;
    };

    // The textures the destination's TEXTURE1 defines: TEXTURE2's of those
    // names are never looked at.
    std::set<std::string> defined;
    const clsTextureList* texture1 = WritesTexture1 ? &S.Textures : nullptr;
    if (!WritesTexture1) {
        auto iwadTexture1 = own("TEXTURE1");
        if (!allResolve(*iwadTexture1)) {
            iwadTexture1->RemapPatchIndices(Table);
            carried.Texture1 = std::move(iwadTexture1);
            texture1 = carried.Texture1.get();
        }
    }
    if (texture1 != nullptr)
        for (std::int32_t i = 0; i < texture1->nTextures(); ++i)
            defined.insert(UpperCase(TrimNulls(texture1->GetTexture(i)->Name())));

    auto iwadTexture2 = own("TEXTURE2");
    auto kept = std::make_unique<clsTextureList>();
    for (std::int32_t i = 0; i < iwadTexture2->nTextures(); ++i) {
        const auto texture = iwadTexture2->GetTexture(i);
        if (!defined.contains(UpperCase(TrimNulls(texture->Name())))) kept->AddTexture()->ReplaceWith(*texture);
    }
    if (!allResolve(*kept)) {
        kept->RemapPatchIndices(Table);
        carried.Texture2 = std::move(kept);
    }
    return carried;
}

std::vector<std::string> clsMergeRun::PatchTable(State& S) {
    std::vector<std::string> table;
    if (Config_.Flag("MergePatches")) {
        clsResourceList& patchList = S.List(PatchType);
        table.reserve(static_cast<std::size_t>(patchList.nLumps()));
        for (std::int32_t i = 0; i < patchList.nLumps(); ++i) table.push_back(patchList.GetLump(i)->Name());
    } else {
        for (std::int32_t i = 0; i < S.Textures.nPatchNames(); ++i) table.push_back(S.Textures.GetPatchName(i));
    }
    return table;
}

void clsMergeRun::WriteDestination(State& S, clsWAD& Dest) {
    for (ResourceType kind : Kinds) {
        clsResourceList& list = S.List(kind);
        if (list.PWADLumps() && Config_.Flag(MergeKey(kind))) {
            Log("Writing " + list.TypeName(true) + "...", 1);
            list.CompileToWAD(Dest);
        }
    }

    const bool patches = Config_.Flag("MergePatches");
    const bool textures = Config_.Flag("MergeTextures") && S.Textures.PWADTextures();
    clsResourceList& patchList = S.List(PatchType);
    if (textures || (patches && patchList.PWADLumps())) {
        // TEXTURE1's patch numbers index the PNAMES written with it, whatever was merged.
        Log("Mapping texture patches to indices...", 1);
        std::vector<std::string> table = PatchTable(S);
        if (textures) S.Textures.RemapPatchIndices(table);
        IWADTextures carried = CarryIWADTextures(S, table, textures);
        Log("Writing patch names...", 1);
        clsTextureList::SavePNAMESToWAD(Dest, table);
        if (textures) {
            Log("Writing textures...", 1);
            S.Textures.SaveToWAD(Dest);
        }
        if (carried.Texture1) {
            Log("Writing the IWAD's TEXTURE1 against the new patch names...", 1);
            carried.Texture1->SaveToWAD(Dest, "TEXTURE1");
        }
        if (carried.Texture2) {
            Log("Writing the IWAD's TEXTURE2 against the new patch names...", 1);
            carried.Texture2->SaveToWAD(Dest, "TEXTURE2");
        }
    }

    if (Config_.Flag("MergeMaps") && S.Maps.nMaps() > 0) {
        Log("Writing maps...", 1);
        S.Maps.SaveToWAD(Dest);
    }
}
