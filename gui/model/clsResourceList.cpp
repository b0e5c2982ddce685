/*
 * Gathers the lumps between a kind's marker lumps into one list and writes them back between the
 * first pair of those markers. Entries arrive through Append, which attaches an entry's name to
 * Index_ and registers its position, so the vector and the index change together. Any code that
 * drops or swaps an entry must detach its name and then clear or invalidate the index, or
 * NumForName gives wrong positions. SetResourceType chooses the four marker names that LoadFromWAD
 * compares against, so it has to run before loading.
 */
#include "clsResourceList.h"

#include "clsError.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modBytes.h"

#include <filesystem>
#include <utility>

// Only ListType_ has a default in the class; this call is what fills in the marker names.
clsResourceList::clsResourceList() { SetResourceType(PatchType); }

// Entries are shared and may outlive the list; one still attached would report its next rename to
// a destroyed index.
clsResourceList::~clsResourceList() {
    for (auto& lump : Lumps_) lump->Name_.Detach(&Index_);
}

void clsResourceList::CheckIndex(std::int32_t Index, const char* Source) const {
    if (Index < 0 || Index >= nLumps()) throw clsError(-1, Source, "Lump index out of bounds");
}

void clsResourceList::Append(std::shared_ptr<clsResourceLump> Lump) {
    Lump->Name_.Attach(&Index_);
    Lumps_.push_back(std::move(Lump));
    // The position is taken after the push, so the first entry gets 0. The index keeps the name's
    // address, which stays valid when the vector grows because the entry itself does not move.
    Index_.Appended(&Lumps_.back()->Name_, nLumps() - 1);
}

std::shared_ptr<clsResourceLump> clsResourceList::AddLump() {
    Append(std::make_shared<clsResourceLump>());
    return Lumps_.back();
}

std::shared_ptr<clsResourceLump> clsResourceList::GetLump(std::int32_t Index) const {
    CheckIndex(Index, "clsResourceList.GetLump");
    return Lumps_[Index];
}

void clsResourceList::ReplaceLump(std::shared_ptr<clsResourceLump> NewLump, std::int32_t Index) {
    CheckIndex(Index, "clsResourceList.ReplaceLump");
    if (!NewLump) throw clsError(-1, "clsResourceList.ReplaceLump", "No lump given");
    // The old entry is detached while Lumps_ still refers to it. If NewLump is that same object,
    // one attachment is removed and one added, so the count stays right.
    Lumps_[Index]->Name_.Detach(&Index_);
    NewLump->Name_.Attach(&Index_);
    Lumps_[Index] = std::move(NewLump);
    Index_.Invalidate();
}

void clsResourceList::SetResourceType(ResourceType NewType) {
    ListType_ = NewType;
    switch (NewType) {
    case PatchType:
        StartMarker_ = "PP_START", AltStartMarker_ = "P_START", EndMarker_ = "PP_END", AltEndMarker_ = "P_END";
        break;
    case FlatType:
        StartMarker_ = "FF_START", AltStartMarker_ = "F_START", EndMarker_ = "FF_END", AltEndMarker_ = "F_END";
        break;
    case SpriteType:
        StartMarker_ = "SS_START", AltStartMarker_ = "S_START", EndMarker_ = "SS_END", AltEndMarker_ = "S_END";
        break;
    }
}

std::int32_t clsResourceList::NumForName(const std::string& Name) {
    // The lambda is used only when the index is stale and has to be rebuilt.
    return Index_.Find(Name, nLumps(), [this](std::int32_t i) -> const std::string& { return Lumps_[i]->Name(); });
}

std::string clsResourceList::TypeName(bool Plural) const {
    switch (ListType_) {
    case PatchType: return Plural ? "patches" : "patch";
    case FlatType: return Plural ? "flats" : "flat";
    case SpriteType: return Plural ? "sprites" : "sprite";
    }
    return std::string();
}

void clsResourceList::LoadFromWAD(const std::shared_ptr<clsWAD>& WAD, bool IWAD) {
    MarkerWarnings_.clear();
    const std::string file = std::filesystem::path(WAD->WadName()).filename().string();
    // inBlock says whether lumps are being taken now; opened stays true after the first start
    // marker, so later stray end markers raise no warning.
    bool inBlock = false, opened = false;
    std::string openedBy;
    for (std::int32_t i = 0; i < WAD->NumLumps(); ++i) {
        std::string name = WAD->LumpName(i);
        if (name == StartMarker_ || name == AltStartMarker_) {
            // A start marker inside an open block does not nest: the first one stays the name used
            // in the warning, and one end marker closes the block.
            if (!inBlock) openedBy = name;
            inBlock = opened = true;
            continue;
        }
        if (name == AltEndMarker_ || name == EndMarker_) {
            // A second end after a block was closed is harmless; one before any
            // block of the kind closes nothing the file meant.
            if (!opened)
                MarkerWarnings_.push_back(file + " has " + name +
                                          " without a start marker before it: the marker closes nothing.");
            inBlock = false;
            continue;
        }
        // Sub-markers (P1_START, F2_END) and other empty lumps are not resources.
        if (!inBlock || WAD->LumpSize(i) <= 0) continue;
        auto lump = std::make_shared<clsResourceLump>();
        // Named before Append, so the index registers the final name at once and no rename
        // follows.
        lump->SetName(std::move(name));
        lump->Source = WAD;
        lump->LumpIndex = i;
        lump->IWAD = IWAD;
        Append(std::move(lump));
    }
    if (inBlock)
        // The end named is the one of the start's own spelling: S_END for S_START.
        MarkerWarnings_.push_back(file + " has " + openedBy + " but no " +
                                  openedBy.substr(0, openedBy.size() - std::string_view("_START").size()) +
                                  "_END after it: its " +
                                  TypeName(true) + " run to the end of the file.");
}

void clsResourceList::CompileToWAD(clsWAD& WAD) const {
    // Only the main spelling is written, so a block read from S_START comes out under SS_START.
    WAD.LumpAdd(StartMarker_, {});
    for (const auto& lump : Lumps_) {
        if (lump->IWAD) continue;
        // Entries made by AddLump have no source until the caller sets one. When this throws, the
        // start marker and the entries before this one have already been added to WAD.
        if (!lump->Source)
            throw clsError(-1, "clsResourceList.CompileToWAD", "Lump " + lump->Name() + " has no source WAD");
        WAD.LumpCopy(lump->Name(), *lump->Source, lump->LumpIndex);
    }
    WAD.LumpAdd(EndMarker_, {});
}

bool clsResourceList::PWADLumps() const {
    for (const auto& lump : Lumps_)
        if (!lump->IWAD) return true;
    return false;
}

std::vector<std::string> clsResourceList::Names() const {
    std::vector<std::string> names;
    names.reserve(Lumps_.size());
    for (const auto& lump : Lumps_) names.push_back(lump->Name());
    return names;
}

void clsResourceList::CompilePNAMESToWAD(clsWAD& WAD) const {
    if (ListType_ == PatchType) clsTextureList::SavePNAMESToWAD(WAD, Names());
}

void clsResourceList::Clear() {
    for (auto& lump : Lumps_) lump->Name_.Detach(&Index_);
    Lumps_.clear();
    Index_.Clear();
}
