/*
 * Loads a texture lump with its PNAMES, converts placements between patch numbers and patch names,
 * and writes both lumps again. A patch number means something only against one PNAMES table, so
 * the usual path is LoadFromWAD, then RemapPatchNames to get names, then one of the
 * RemapPatchIndices forms to number them against the table that will be written. As textures enter
 * or leave Textures_, their names are attached to or detached from Index_, which answers
 * NumForName. CarryIWADTextures combines these steps to find IWAD textures whose numbers no longer
 * fit a given table.
 */
#include "clsTextureList.h"

#include "clsError.h"
#include "clsResourceList.h"
#include "clsWAD.h"
#include "modBytes.h"
#include "modUtil.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// The count at the start of PNAMES or of a texture lump of Size bytes, each
// of whose entries takes Width bytes after it. A negative count, or one the
// lump cannot hold, raises clsError naming the lump, its file and the numbers.
std::size_t CheckedCount(std::int32_t Count, std::size_t Width, std::size_t Size, const std::string& What,
                         const char* Entries, const char* Held) {
    // Tested before the cast below, which would turn a negative count into a huge unsigned one.
    if (Count < 0)
        throw clsError(-1, "clsTextureList.LoadFromWAD", What + " has a negative count (" + std::to_string(Count) + ")");
    // Size must be at least 4, or the unsigned subtraction wraps; both callers check that first.
    // For example, a 28-byte PNAMES with 8-byte names holds (28 - 4) / 8 = 3.
    const std::size_t held = (Size - 4) / Width;
    if (static_cast<std::size_t>(Count) > held)
        throw clsError(-1, "clsTextureList.LoadFromWAD",
                       What + " counts " + std::to_string(Count) + " " + Entries + ", but its " + std::to_string(Size) +
                           " bytes hold only " + std::to_string(held) + Held);
    return static_cast<std::size_t>(Count);
}

}  // namespace

// Textures are shared and may outlive the list, so their names must stop pointing at Index_ before
// it is destroyed.
clsTextureList::~clsTextureList() { DetachAll(); }

// Removes one attachment for each place in the list and leaves Textures_ and Index_ as they are;
// callers clear both afterwards.
void clsTextureList::DetachAll() {
    for (auto& texture : Textures_) texture->Name_.Detach(&Index_);
}

void clsTextureList::Append(std::shared_ptr<clsTexture> Texture) {
    Texture->Name_.Attach(&Index_);
    Textures_.push_back(std::move(Texture));
    // Registered after the push, so the position is that of the new last texture. A rename that
    // follows directly, as after AddTexture, then keeps the index current without a rebuild.
    Index_.Appended(&Textures_.back()->Name_, nTextures() - 1);
}

// The reference points into PatchNames_, so it must not be kept across a LoadFromWAD or Clear.
const std::string& clsTextureList::GetPatchName(std::int32_t Index) const {
    if (Index < 0 || Index >= nPatchNames())
        throw clsError(-1, "clsTextureList.GetPatchName", "Patch name index out of bounds");
    return PatchNames_[Index];
}

std::shared_ptr<clsTexture> clsTextureList::AddTexture() {
    Append(std::make_shared<clsTexture>());
    return Textures_.back();
}

std::shared_ptr<clsTexture> clsTextureList::GetTexture(std::int32_t Index) const {
    if (Index < 0 || Index >= nTextures())
        throw clsError(-1, "clsTextureList.GetTexture", "Texture index out of bounds");
    return Textures_[Index];
}

std::int32_t clsTextureList::NumForName(const std::string& Name) {
    return Index_.Find(Name, nTextures(),
                       [this](std::int32_t i) -> const std::string& { return Textures_[i]->Name(); });
}

bool clsTextureList::PWADTextures() const {
    for (const auto& texture : Textures_)
        if (!texture->IWAD) return true;
    return false;
}

void clsTextureList::SaveToWAD(clsWAD& WAD, std::string_view LumpName) const {
    // The offset table comes before the records whose sizes it depends on:
    // write placeholders, then patch them as each record is written.
    clsByteWriter lump;
    lump.WriteS32(nTextures());
    lump.WriteZeros(4 * Textures_.size());
    for (std::size_t i = 0; i < Textures_.size(); ++i) {
        // With two textures the table ends at 4 + 2 * 4 = 12, so the first offset is 12. If that
        // record has one patch it takes 22 + 10 = 32 bytes, and the second offset is 44.
        lump.PatchU32(4 + 4 * i, static_cast<std::uint32_t>(lump.Size()));
        Textures_[i]->WriteToFile(lump);
    }
    WAD.LumpAdd(LumpName, lump.Bytes());
}

void clsTextureList::LoadFromWAD(clsWAD& WAD, bool IWAD, std::string_view LumpName) {
    std::int32_t p = WAD.NumForName("PNAMES");
    // Without PNAMES nothing is loaded, and whatever the list held before stays.
    if (p == -1) return;
    ByteString pnames = WAD.LumpGet(p);
    std::vector<std::string> names;
    // A PNAMES too short to hold its count is taken as an empty table and raises no error.
    if (pnames.size() >= 4) {
        clsByteReader reader(pnames, "clsTextureList.LoadFromWAD");
        const std::size_t count = CheckedCount(reader.ReadS32(), NameFieldWidth, pnames.size(),
                                               "PNAMES of " + WAD.WadName(), "names", "");
        names.reserve(count);
        // Trimmed and put in upper case, because the remapping and Resolves compare patch names
        // exactly.
        for (std::size_t i = 0; i < count; ++i) names.push_back(UpperCase(TrimNulls(reader.ReadName())));
    }

    std::int32_t t = WAD.NumForName(LumpName);
    if (t == -1) {
        // With no texture lump only the patch names are replaced; textures already in the list
        // stay.
        PatchNames_ = std::move(names);
        return;
    }
    ByteString lump = WAD.LumpGet(t);
    const std::string what = std::string(LumpName) + " of " + WAD.WadName();
    std::vector<std::shared_ptr<clsTexture>> loaded;
    if (lump.size() >= 4) {
        clsByteReader reader(lump, "clsTextureList.LoadFromWAD");
        const std::size_t count = CheckedCount(reader.ReadS32(), 4, lump.size(), what, "textures", " offsets");
        {
            std::vector<std::uint32_t> offsets(count);
            for (auto& offset : offsets) offset = reader.ReadU32();
            // Records are read in the order they lie in the lump, each once. An
            // offset given again names a record already read, whose texture (of
            // the same name) is already in the list: it adds nothing, so a small
            // lump cannot make millions of textures. Records that overlap are not
            // records of a real lump: refused, for the same reason.
            std::vector<std::uint32_t> order(offsets.size());
            for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
            // Equal offsets are ordered by table position, so the earliest table entry is the one
            // that gets read. Offsets 48, 16, 48 give the order 1, 0, 2.
            std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return offsets[a] != offsets[b] ? offsets[a] < offsets[b] : a < b;
            });
            // The table position is kept with each texture so that table order can be restored
            // after reading in offset order.
            std::vector<std::pair<std::uint32_t, std::shared_ptr<clsTexture>>> read;
            std::size_t end = 0;
            for (std::uint32_t i : order) {
                const std::uint32_t offset = offsets[i];
                // Sorting puts equal offsets next to each other, so comparing with the last record
                // read is enough. In the example above, entry 2 is skipped here.
                if (!read.empty() && offset == offsets[read.back().first]) continue;
                try {
                    // A record may start exactly where the previous one ended. The end is 0 at
                    // first, so the first record passes this test.
                    if (offset < end)
                        throw clsError(-1, "clsTextureList.LoadFromWAD",
                                       "its record at offset " + std::to_string(offset) +
                                           " overlaps the record before it, which ends at offset " +
                                           std::to_string(end));
                    // Offsets count from the start of the lump; a record must lie inside it.
                    clsByteReader record(lump, "clsTexture.LoadFromFile");
                    record.Seek(offset);
                    auto texture = std::make_shared<clsTexture>();
                    texture->LoadFromFile(record);
                    end = record.Position();
                    texture->SourceName = WAD.WadName();
                    if (IWAD) texture->IWAD = true;
                    read.emplace_back(i, std::move(texture));
                } catch (const clsError& error) {
                    // Adds the lump, its file and the texture's position in the offset table to
                    // errors from the record reader and from the overlap check alike.
                    throw clsError(-1, "clsTextureList.LoadFromWAD",
                                   what + ": texture " + std::to_string(i) + ": " + error.Description);
                }
            }
            // Back to table order, which decides a texture's number in the list and which of two
            // equal names NumForName finds.
            std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            loaded.reserve(read.size());
            for (auto& [i, texture] : read) loaded.push_back(std::move(texture));
        }
    }
    // Up to here only local variables were filled, so an error in either lump leaves the list
    // unchanged. Old textures are detached before they are dropped, and Append then attaches the
    // new ones to the emptied index.
    PatchNames_ = std::move(names);
    DetachAll();
    Textures_.clear();
    Index_.Clear();
    for (auto& texture : loaded) Append(std::move(texture));
}

// Needs PatchNames_ from the same WAD as the textures. It has to run before any renumbering, since
// afterwards the numbers refer to another table.
void clsTextureList::RemapPatchNames() {
    for (const auto& texture : Textures_)
        for (const auto& patch : texture->Placements_) {
            // A number outside the table, -1 included, gives an empty patch name and raises no
            // error.
            bool inTable = patch->PatchIndex >= 0 && patch->PatchIndex < nPatchNames();
            patch->PatchName = inTable ? PatchNames_[patch->PatchIndex] : std::string();
        }
}

void clsTextureList::RemapPatchIndices(clsResourceList& Patches) {
    for (const auto& texture : Textures_)
        for (const auto& patch : texture->Placements_) {
            // An unknown name gives -1, which is stored as the patch number. The numbers are list
            // positions, so they match the PNAMES that Patches.CompilePNAMESToWAD writes as long
            // as the list does not change in between.
            std::int32_t position = Patches.NumForName(patch->PatchName);
            // A patch number is 16 bits wide in the record.
            if (position > std::numeric_limits<std::int16_t>::max())
                throw clsError(-1, "clsTextureList.RemapPatchIndices",
                               "Patch " + patch->PatchName + " is number " + std::to_string(position) +
                                   " in the patch list, more than texture " + TrimNulls(texture->Name()) +
                                   " can refer to");
            patch->PatchIndex = static_cast<std::int16_t>(position);
        }
}

// Unlike the overload taking a resource list, this one appends unknown names to PatchTable, so no
// placement ends up with -1. Existing table entries keep their positions, and numbers already
// given out against the table stay valid.
void clsTextureList::RemapPatchIndices(std::vector<std::string>& PatchTable) {
    std::unordered_map<std::string, std::int32_t> first;
    first.reserve(PatchTable.size());
    for (std::size_t i = 0; i < PatchTable.size(); ++i)
        first.emplace(PatchTable[i], static_cast<std::int32_t>(i));
    for (const auto& texture : Textures_)
        for (const auto& patch : texture->Placements_) {
            // With a table of A and B, patch C is entered at position 2 and then pushed, so it
            // really sits there. The position must be taken before the push.
            auto [at, added] = first.emplace(patch->PatchName, static_cast<std::int32_t>(PatchTable.size()));
            if (added) PatchTable.push_back(patch->PatchName);
            // By the time this throws, the table may have grown and earlier placements may have
            // new numbers. PatchTableOverflow makes the same walk without changing anything, so it
            // can be asked first.
            if (at->second > std::numeric_limits<std::int16_t>::max())
                throw clsError(-1, "clsTextureList.RemapPatchIndices",
                               "Patch " + patch->PatchName + " is number " + std::to_string(at->second) +
                                   " in PNAMES, more than texture " + TrimNulls(texture->Name()) +
                                   " can refer to");
            patch->PatchIndex = static_cast<std::int16_t>(at->second);
        }
}

std::string clsTextureList::PatchTableOverflow(const std::vector<std::string>& PatchTable) const {
    // Positions 0 to 32767 fit a signed 16-bit number, which makes 32768 names.
    constexpr std::size_t Reach = std::size_t{std::numeric_limits<std::int16_t>::max()} + 1;
    std::unordered_map<std::string, std::size_t> first;
    first.reserve(PatchTable.size());
    for (std::size_t i = 0; i < PatchTable.size(); ++i) first.emplace(PatchTable[i], i);
    std::size_t names = PatchTable.size();
    std::string patch, texture;
    std::size_t number = 0;
    for (const auto& t : Textures_)
        for (const auto& placement : t->Placements_) {
            // Mirrors RemapPatchIndices: a new name gets the position it would have after being
            // appended, with names standing in for the growing table size.
            auto [at, added] = first.emplace(placement->PatchName, names);
            if (added) ++names;
            // The walk goes on after a hit, because the message also gives the full number of
            // names the table would have.
            if (at->second >= Reach && patch.empty()) {
                patch = placement->PatchName;
                texture = TrimNulls(t->Name());
                // Counted from 1 for the reader: position 32768 is name number 32769.
                number = at->second + 1;
            }
        }
    if (patch.empty()) return std::string();
    return "The merged PNAMES cannot hold patch " + patch + " of texture " + texture + ": it would be name number " +
           std::to_string(number) + " of " + std::to_string(names) + ", but 16-bit patch numbers reach only " +
           std::to_string(Reach) + " names.";
}

// Names are written in table order, since a name's position is the number the placements store.
void clsTextureList::SavePNAMESToWAD(clsWAD& WAD, const std::vector<std::string>& PatchTable) {
    clsByteWriter pnames;
    pnames.WriteS32(static_cast<std::int32_t>(PatchTable.size()));
    for (const auto& name : PatchTable) pnames.WriteName(name);
    WAD.LumpAdd("PNAMES", pnames.Bytes());
}

// Returns a list whose placements carry patch names, ready to be checked or renumbered against
// another table. A WAD without the lump gives a list with no textures.
std::unique_ptr<clsTextureList> clsTextureList::Named(clsWAD& WAD, bool IWAD, std::string_view LumpName) {
    auto list = std::make_unique<clsTextureList>();
    list->LoadFromWAD(WAD, IWAD, LumpName);
    list->RemapPatchNames();
    return list;
}

// True when the stored patch numbers, looked up in Table, still give the patch names the texture
// was loaded with. Table entries are trimmed and put in upper case first, as LoadFromWAD does with
// its own names.
bool clsTextureList::Resolves(const clsTexture& Texture, const std::vector<std::string>& Table) {
    for (std::int32_t i = 0; i < Texture.nPatches(); ++i) {
        const auto patch = Texture.GetPatch(i);
        const bool inTable = patch->PatchIndex >= 0 && static_cast<std::size_t>(patch->PatchIndex) < Table.size();
        // A number outside Table counts as an empty name, so it matches only a placement whose own
        // name is empty.
        const std::string named =
            inTable ? UpperCase(TrimNulls(Table[static_cast<std::size_t>(patch->PatchIndex)])) : std::string();
        if (patch->PatchName != named) return false;
    }
    return true;
}

// A list without textures resolves against any table, so CarryIWADTextures does not carry an empty
// one.
bool clsTextureList::AllResolve(const std::vector<std::string>& Table) const {
    for (const auto& texture : Textures_)
        if (!Resolves(*texture, Table)) return false;
    return true;
}

// Returns the IWAD texture lists that must be written again because Table no longer gives their
// patches the right numbers. A member left null means that list needs no rewriting. Table may
// grow: renumbering appends patch names it lacks, so it must be saved after this call.
clsTextureList::IWADCarry clsTextureList::CarryIWADTextures(clsWAD& IWAD, std::vector<std::string>& Table,
                                                            const clsTextureList* Texture1) {
    IWADCarry carried;
    if (Texture1 == nullptr) {
        auto own = Named(IWAD, true, "TEXTURE1");
        if (!own->AllResolve(Table)) {
            own->RemapPatchIndices(Table);
            carried.Texture1 = std::move(own);
            // Points at the list carried now owns, so carried must keep it while Texture1 is in
            // use below.
            Texture1 = carried.Texture1.get();
        }
    }
    // TEXTURE2's textures of names TEXTURE1 defines are never looked at.
    std::set<std::string> defined;
    if (Texture1 != nullptr)
        for (const auto& texture : Texture1->Textures_) defined.insert(UpperCase(TrimNulls(texture->Name())));
    auto texture2 = Named(IWAD, true, "TEXTURE2");
    // A separate list, so that textures which are filtered out add no patch names to Table.
    // ReplaceWith shares the placement objects with texture2; renumbering them changes both lists,
    // but texture2 is dropped on return.
    auto kept = std::make_unique<clsTextureList>();
    for (const auto& texture : texture2->Textures_)
        if (!defined.contains(UpperCase(TrimNulls(texture->Name())))) kept->AddTexture()->ReplaceWith(*texture);
    // Checked against Table as it stands after TEXTURE1 may have extended it; appending moves no
    // existing name, so TEXTURE1's numbers stay right.
    if (!kept->AllResolve(Table)) {
        kept->RemapPatchIndices(Table);
        carried.Texture2 = std::move(kept);
    }
    return carried;
}

// Detaching comes first, while Textures_ still lists what is attached.
void clsTextureList::Clear() {
    DetachAll();
    Textures_.clear();
    Index_.Clear();
    PatchNames_.clear();
}
