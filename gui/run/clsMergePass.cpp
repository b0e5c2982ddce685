/*
 * Builds the merged lists, maps, carried lumps and tallies in memory; it writes no file.
 * ResourceMerge and TextureMerge offer the same operations, so the one template MergeEntries can
 * compare, add, replace and rename both sorts of entry. Current_ selects the PWAD and its tally
 * for each step, and Answer_ carries the user's decision from one duplicate to the next.
 * ResetChoice must therefore run before each kind is merged, or a standing answer would reach
 * entries it was not given for.
 */
#include "clsMergePass.h"

#include "clsTexture.h"
#include "clsWAD.h"
#include "modConfig.h"
#include "modMarkers.h"
#include "modUtil.h"

#include <filesystem>

namespace {

std::string FileName(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

// The patches, flats or sprites of one PWAD against the merged list of their kind.
struct ResourceMerge {
    // A reference, so each change goes straight into the pass's result. Loaded belongs to this
    // struct and ends with it, so entries to keep are handed over with ReplaceWith.
    clsResourceList& Merged;
    clsResourceList Loaded;
    std::int32_t Count() const { return Loaded.nLumps(); }
    std::shared_ptr<clsResourceLump> Entry(std::int32_t I) const { return Loaded.GetLump(I); }
    // Gives -1 for a name not merged yet. The list searched is the one Add extends, so a name that
    // one PWAD brings twice is new the first time and a duplicate the second.
    std::int32_t Find(const clsResourceLump& Entry) { return Merged.NumForName(Entry.Name()); }
    std::shared_ptr<clsResourceLump> At(std::int32_t I) const { return Merged.GetLump(I); }
    std::shared_ptr<clsResourceLump> Add() { return Merged.AddLump(); }
    std::string Plural() const { return Merged.TypeName(true); }

    template <class LogLine>
    bool Exact(clsResourceLump& Entry, clsResourceLump& Existing, LogLine Log) {
        Log("Duplicate " + Merged.TypeName(false) + " " + Entry.Name(), 2);
        // The names already match, so equal hashes make it the same entry. The line above is
        // logged in both cases, and a differing entry's decision then follows it in the log.
        if (Entry.GetHash() != Existing.GetHash()) return false;
        Log("Exact duplicate, using original version", 3);
        return true;
    }
    // Side 1 is the merged entry and side 2 the newer one, the same numbers Selection uses. The
    // merged entry's source may be an earlier PWAD instead of the IWAD.
    clsDuplicateQuestion Question(const clsResourceLump& Existing, const clsResourceLump& Entry) const {
        clsDuplicateQuestion question;
        question.Kind = Merged.ListType();
        question.Name = Entry.Name();
        question.TypeName = CapitalFirst(Merged.TypeName(false));
        question.WAD1 = Existing.Source->WadName();
        question.WAD2 = Entry.Source->WadName();
        question.Source1 = Existing.Source;
        question.Lump1 = Existing.LumpIndex;
        question.Source2 = Entry.Source;
        question.Lump2 = Entry.LumpIndex;
        return question;
    }
    std::string Rename(clsResourceLump& Entry, const std::string& Name) {
        Entry.SetName(Name);
        // Read back from the entry, so the log shows the name it now holds.
        return Entry.Name();
    }
};

// The textures of one PWAD against the merged texture list.
struct TextureMerge {
    clsTextureList& Merged;
    clsTextureList Loaded;
    // The merged patches, not those of this PWAD alone; they are passed on with each question.
    clsResourceList* Patches;
    std::int32_t Count() const { return Loaded.nTextures(); }
    std::shared_ptr<clsTexture> Entry(std::int32_t I) const { return Loaded.GetTexture(I); }
    std::int32_t Find(const clsTexture& Entry) { return Merged.NumForName(Entry.Name()); }
    std::shared_ptr<clsTexture> At(std::int32_t I) const { return Merged.GetTexture(I); }
    std::shared_ptr<clsTexture> Add() { return Merged.AddTexture(); }
    std::string Plural() const { return "textures"; }

    // Equal textures pass without a line; texture names keep their 8-byte
    // field, and the log and the dialog show them without the zeros.
    template <class LogLine>
    bool Exact(clsTexture& Entry, clsTexture& Existing, LogLine Log) {
        if (Entry.IsEqual(Existing)) return true;
        Log("Duplicate Texture " + TrimNulls(Entry.Name()), 2);
        return false;
    }
    clsDuplicateQuestion Question(const clsTexture& Existing, const clsTexture& Entry) const {
        clsDuplicateQuestion question;
        question.Kind = clsDuplicateQuestion::TextureKind;
        question.Name = TrimNulls(Entry.Name());
        question.TypeName = "Texture";
        question.WAD1 = Existing.SourceName;
        question.WAD2 = Entry.SourceName;
        // Copies: the merged texture may take another's place while the question is kept.
        question.Texture1 = std::make_shared<clsTexture>();
        question.Texture1->ReplaceWith(Existing);
        question.Texture2 = std::make_shared<clsTexture>();
        question.Texture2->ReplaceWith(Entry);
        question.Patches = Patches;
        return question;
    }
    std::string Rename(clsTexture& Entry, const std::string& Name) {
        // Stored like a name read from a file, so a later texture of that name is found.
        Entry.SetName(PadNulls(Name));
        // The zeros go again for the log: "BRICK" is stored padded and returned as "BRICK".
        return TrimNulls(Entry.Name());
    }
};

// Names whose lumps a port reads by name, or that the merge writes itself:
// an entry renamed to one of them would be taken for that lump.
constexpr const char* SpecialLumps[] = {"PNAMES",   "TEXTURE1", "TEXTURE2", "MAPINFO", "PLAYPAL", "COLORMAP",
                                        "DEHACKED", "ANIMATED", "SWITCHES", "ENDOOM",  "GENMIDI", "DMXGUS"};

// Why Name (upper case) would break the destination's structure, or empty.
std::string StructuralName(const std::string& Name) {
    if (IsMarker(Name)) return Name + " is a namespace marker.";
    if (clsMapList::IsMapLump(Name)) return Name + " is the name of a map's lump.";
    // A map number still 0 after parsing means the text is no map's name, so only map is tested
    // and the episode is ignored.
    std::int32_t episode = 0, map = 0;
    clsMapList::ParseMapName(Name, episode, map);
    if (map != 0) return Name + " is a map's name.";
    return std::string();
}

// The comparison is exact, so Name must be in upper case already. Only lump names are held against
// this list, not texture names.
std::string SpecialName(const std::string& Name) {
    for (const char* special : SpecialLumps)
        if (Name == special) return Name + " is a lump the merge writes or the engine reads by its name.";
    return std::string();
}

}  // namespace

// Changes only a to z, whatever the locale; empty text comes back empty. For "patch", 112 - 97 +
// 65 gives 80, the code of "P".
std::string CapitalFirst(const std::string& Text) {
    std::string out = Text;
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Config, Inputs and Palette are kept as references and must outlive the pass. The kinds and
// auto-pilot are read once here, so a later change of those settings does not reach this pass.
clsMergePass::clsMergePass(clsConfig& Config, const clsRunInputs& Inputs, const ByteString& Palette,
                           clsPassHost Host)
    : Config_(Config), Inputs_(Inputs), Palette_(Palette), Host_(std::move(Host)),
      Kinds_(clsMergeKinds::FromConfig(Config)), AutoPilot_(Config.Flag(Setting::AutoPilot)) {}

void clsMergePass::Run() {
    // Indexed by ResourceType, so the order here must follow that type's values.
    const bool merged[] = {Kinds_.Patches, Kinds_.Flats, Kinds_.Sprites};
    for (ResourceType kind : ResourceKinds) {
        if (!merged[kind]) continue;
        clsResourceList& list = Merged_.List(kind);
        Host_.Log("Loading " + list.TypeName(true) + "...", 1, clsLogKind::Step);
        // The IWAD loads directly into the merged list, without MergeEntries, so it raises no
        // questions.
        list.LoadFromWAD(Inputs_.IWAD, true);
        for (const std::string& warning : list.MarkerWarnings()) Host_.Log(warning, 2, clsLogKind::Decision);
    }
    if (Kinds_.Textures) {
        Host_.Log("Loading textures...", 1, clsLogKind::Step);
        Merged_.Textures.LoadFromWAD(*Inputs_.IWAD, true);
        Host_.Log("Remapping texture patch indices to names...", 1, clsLogKind::Step);
        Merged_.Textures.RemapPatchNames();
    }
    // MergeMaps counts up before it assigns, so starting at 0 makes the first PWAD map number 1.
    // Episode 0 stands for numbering without episodes.
    Merged_.MapNumber = 0;
    Merged_.Episode = Config_.Flag(Setting::EpisodeMapNames) ? 1 : 0;

    const std::size_t count = Inputs_.PWADs.size();
    for (Current_ = 0; Current_ < count; ++Current_) {
        const auto& pwad = Inputs_.PWADs[Current_];
        // Pushed before any merging, so that Merged_.PWADs[Current_] is this PWAD's tally in all
        // the steps below. The fates worked out here are what CarryTheRest later reads.
        Merged_.PWADs.push_back({{}, {}, LumpFates(*pwad, Kinds_), 0});
        ResetChoice(true);
        const std::string which = "PWAD " + std::to_string(Current_ + 1) + " of " + std::to_string(count) + ": ";
        Host_.Log("Loading WAD " + pwad->WadName() + "...", 0, clsLogKind::Step);
        for (ResourceType kind : ResourceKinds)
            if (merged[kind]) {
                Host_.Progress(which + Merged_.List(kind).TypeName(true));
                MergeResources(kind);
            }
        // Textures follow the resource kinds because their questions point to the merged patch
        // list, which by now holds this PWAD's patches too.
        if (Kinds_.Textures) {
            Host_.Progress(which + "textures");
            MergeTextures();
        }
        if (Kinds_.Maps) {
            Host_.Progress(which + "maps");
            MergeMaps();
        }
        if (Kinds_.Carry) {
            Host_.Progress(which + "other lumps");
            CarryTheRest();
        }
    }
}

// Each entry that is dealt with raises exactly one counter of Tally. A PWAD with 10 entries, 6 of
// them new, 1 exact and 3 differing, of which 1 is renamed, 1 replaced and 1 kept, gives 6 + 1 + 1
// + 1 + 1 = 10.
template <class Entries>
void clsMergePass::MergeEntries(Entries& Kind, clsKindTally& Tally) {
    auto log = [this](const std::string& Line, std::int32_t Indent) { Host_.Log(Line, Indent, clsLogKind::Step); };
    for (std::int32_t i = 0; i < Kind.Count(); ++i) {
        auto entry = Kind.Entry(i);
        const std::int32_t found = Kind.Find(*entry);
        if (found == -1) {
            Kind.Add()->ReplaceWith(*entry);
            ++Tally.New;
            continue;
        }
        auto existing = Kind.At(found);
        if (Kind.Exact(*entry, *existing, log)) {
            ++Tally.Exact;
            continue;
        }
        // Starts as the answer in force, which stands when nothing is asked: auto-pilot's preset,
        // or the user's last choice under "always" or "the rest of this PWAD". Otherwise the
        // question below replaces it.
        clsDuplicateAnswer answer = Answer_;
        if (!AutoPilot_ && !Answer_.Always && !Answer_.RestOfPWAD) {
            clsDuplicateQuestion question = Kind.Question(*existing, *entry);
            answer = AnswerFor(question);
            LogChoice(question, Kind.Plural());
        }
        // Tested before Selection, because a new name decides over it. The merged entry stays
        // untouched and the newer one is added beside it. The copy comes before the rename, since
        // ReplaceWith brings the old name along.
        if (!answer.Renamed.empty()) {
            auto renamed = Kind.Add();
            renamed->ReplaceWith(*entry);
            Host_.Log("Renamed to " + Kind.Rename(*renamed, answer.Renamed), 3, clsLogKind::Decision);
            ++Tally.Renamed;
        } else if (answer.Selection == 2) {
            // Overwrites the entry where it stands, so its place in the merged list does not
            // change.
            existing->ReplaceWith(*entry);
            ++Tally.Replaced;
        } else {
            // Selection 0 and 1 both end here: a dialog closed without a choice keeps the merged
            // entry.
            ++Tally.Kept;
        }
    }
}

void clsMergePass::MergeResources(ResourceType Kind) {
    ResourceMerge entries{Merged_.List(Kind), {}};
    // Set before the load, which is not told the kind itself.
    entries.Loaded.SetResourceType(Kind);
    // Ends an "always" given for the kind before, but lets "the rest of this PWAD" go on.
    ResetChoice(false);
    Host_.Log("Loading " + entries.Plural() + "...", 1, clsLogKind::Step);
    entries.Loaded.LoadFromWAD(Inputs_.PWADs[Current_], false);
    for (const std::string& warning : entries.Loaded.MarkerWarnings()) Host_.Log(warning, 2, clsLogKind::Decision);
    Host_.Log(std::to_string(entries.Count()) + " " + entries.Plural(), 2, clsLogKind::Step);
    MergeEntries(entries, Merged_.PWADs[Current_].Kinds[static_cast<std::size_t>(Kind)]);
}

void clsMergePass::MergeTextures() {
    TextureMerge entries{Merged_.Textures, {}, &Merged_.List(PatchType)};
    Host_.Log("Loading textures...", 1, clsLogKind::Step);
    entries.Loaded.LoadFromWAD(*Inputs_.PWADs[Current_], false);
    Host_.Log(std::to_string(entries.Count()) + " textures", 2, clsLogKind::Step);
    Host_.Log("Remapping texture patch indices to names...", 2, clsLogKind::Step);
    // A patch index counts within its own WAD's PNAMES, so the same number can mean different
    // patches in two WADs. Names must replace the indices before MergeEntries compares these
    // textures with the merged ones.
    entries.Loaded.RemapPatchNames();
    ResetChoice(false);
    MergeEntries(entries, Merged_.PWADs[Current_].Kinds[TextureEntries]);
}

// Maps are not compared: each one is appended and numbered anew, and the count runs on from one
// PWAD to the next. With episodes on, the ninth map gets episode 1, map 9; the tenth raises
// MapNumber to 10, which wraps to 1 and moves Episode to 2.
void clsMergePass::MergeMaps() {
    clsMapList loaded;
    Host_.Log("Loading maps...", 1, clsLogKind::Step);
    loaded.LoadFromWAD(Inputs_.PWADs[Current_]);
    Host_.Log(std::to_string(loaded.nMaps()) + " maps", 2, clsLogKind::Step);
    const bool episodes = Config_.Flag(Setting::EpisodeMapNames);
    for (std::int32_t i = 0; i < loaded.nMaps(); ++i) {
        ++Merged_.PWADs[Current_].Maps;
        ++Merged_.MapNumber;
        if (episodes && Merged_.MapNumber > 9) {
            Merged_.MapNumber = 1;
            ++Merged_.Episode;
        }
        auto map = Merged_.Maps.AddMap();
        map->ReplaceWith(*loaded.GetMap(i));
        // Set after the copy, so the new numbers hold whatever the map was called in its PWAD.
        map->Episode = Merged_.Episode;
        map->Map = Merged_.MapNumber;
    }
}

// Unlike the other kinds, a differing lump here raises no question: the later PWAD's version wins
// and a line in the log says so. The fates in the tally decide which lumps are left to carry, so
// they must be complete before this runs.
void clsMergePass::CarryTheRest() {
    const auto& pwad = Inputs_.PWADs[Current_];
    clsPWADTally& tally = Merged_.PWADs[Current_];
    const std::vector<clsCarryUnit> units = CarryUnits(*pwad, tally.Fates);
    Host_.Log("Carrying other lumps...", 1, clsLogKind::Step);
    Host_.Log(std::to_string(units.size()) + " other lumps", 2, clsLogKind::Step);
    for (const clsCarryUnit& unit : units) {
        // Filled by Add and read only when a version was replaced, to name the WAD that lost its
        // place.
        std::string earlier;
        const clsCarryList::Added added = Merged_.Carried.Add(pwad, unit, earlier);
        if (added == clsCarryList::Added::New) {
            ++tally.Carried.New;
            continue;
        }
        // A unit of more than one lump is a map together with its data, and is compared and
        // replaced as a whole.
        Host_.Log(std::string("Duplicate ") + (unit.Lumps.size() > 1 ? "map " : "lump ") + unit.Name, 2,
                  clsLogKind::Step);
        if (added == clsCarryList::Added::Equal) {
            Host_.Log("Exact duplicate, using original version", 3, clsLogKind::Step);
            ++tally.Carried.Exact;
        } else {
            Host_.Log("Took " + FileName(pwad->WadName()) + "'s version in place of " + FileName(earlier) + "'s", 3,
                      clsLogKind::Decision);
            ++tally.Carried.Replaced;
        }
    }
}

// The answer is stored in Answer_ so that it can stand for later duplicates. The name check
// captures this pass and the palette is passed by address, so a question that is kept must not use
// them after the pass is gone.
const clsDuplicateAnswer& clsMergePass::AnswerFor(clsDuplicateQuestion& Question) {
    // The dialog checks a new name against the merge while it asks.
    if (Question.Kind == clsDuplicateQuestion::TextureKind)
        Question.NameProblem = [this](const std::string& Name) { return TextureNameProblem(Name); };
    else
        Question.NameProblem = [this](const std::string& Name) { return LumpNameProblem(Name); };
    Question.Palette = &Palette_;
    Answer_ = Host_.Decide(Question, Current_);
    // A new name answers its own duplicate only: a second entry cannot take it.
    if (!Answer_.Renamed.empty()) Answer_.Always = Answer_.RestOfPWAD = false;
    return Answer_;
}

void clsMergePass::LogChoice(const clsDuplicateQuestion& Question, const std::string& KindName) {
    // A rename logs itself ("Renamed to ") when it is carried out.
    if (!Answer_.Renamed.empty()) return;
    // With nothing chosen the merged entry stays, so Selection 0 is logged as WAD1's version, like
    // 1. The wider promise, the rest of the PWAD, is tested first below because it includes that
    // of one kind.
    const std::string& chosen = Answer_.Selection == 2 ? Question.WAD2 : Question.WAD1;
    std::string line = "Chose " + FileName(chosen) + "'s version";
    if (Answer_.RestOfPWAD)
        line += ", and the same for the rest of " + FileName(Question.WAD2);
    else if (Answer_.Always)
        line += ", and the same for the rest of the " + KindName + " of " + FileName(Question.WAD2);
    Host_.Log(line, 3, clsLogKind::Decision);
}

// Without auto-pilot, an old Selection or Renamed may remain: once both flags are clear, the next
// differing duplicate asks and overwrites them. With auto-pilot nothing asks, so the preset must
// be complete: the newer entry, under its own name.
void clsMergePass::ResetChoice(bool NextPWAD) {
    Answer_.Always = false;
    if (NextPWAD) Answer_.RestOfPWAD = false;
    if (AutoPilot_) {
        Answer_.Selection = 2;
        Answer_.Renamed.clear();
    }
}

// Gives the first reason found. Both sides are put in upper case, so "Wall1" collides with
// "WALL1". A kind that is not merged may have no list, hence the null test in the loop.
std::string clsMergePass::LumpNameProblem(const std::string& Name) {
    const std::string name = UpperCase(Name);
    if (std::string structural = StructuralName(name); !structural.empty()) return structural;
    // A lump of this name anywhere in the destination or the IWAD would be
    // taken for the renamed one (or it for them) by a port's look-up.
    for (const auto& list : Merged_.Lists)
        if (list)
            for (std::int32_t i = 0; i < list->nLumps(); ++i)
                if (UpperCase(list->GetLump(i)->Name()) == name)
                    return name + " is already used by a " + list->TypeName(false) + ".";
    // Looks at all the IWAD's lumps, including those of kinds that are not merged.
    for (std::int32_t i = 0; i < Inputs_.IWAD->NumLumps(); ++i)
        if (UpperCase(Inputs_.IWAD->LumpName(i)) == name) return name + " is already used by a lump of the IWAD.";
    if (Merged_.Carried.Holds(name)) return name + " is already used by a lump carried from a PWAD.";
    // Comes last, so a name in actual use gets the more exact reason. This catches reserved names
    // that none of the searches met, such as DEHACKED when no WAD brings one.
    return SpecialName(name);
}

// Compares with textures only. Textures are entries inside a TEXTURE1 or TEXTURE2 lump, not lumps
// of their own, so one may share its name with a patch or flat.
std::string clsMergePass::TextureNameProblem(const std::string& Name) {
    const std::string name = UpperCase(Name);
    for (std::int32_t i = 0; i < Merged_.Textures.nTextures(); ++i)
        if (UpperCase(TrimNulls(Merged_.Textures.GetTexture(i)->Name())) == name)
            return name + " is already used by a texture.";
    return std::string();
}
