/*
 * Lays out the destination as a list of sections, each with a log line, a lump count and a
 * callback that writes it later. Patch numbers are settled during the layout, so the callbacks
 * only write finished data. AddTextureSections fills the shared TextureLumps that
 * AddCarriedSection reads, so it has to run first. Some callbacks hold references into clsMerged,
 * which must therefore outlive the sections.
 */
#include "modSections.h"

#include "clsError.h"
#include "clsMergeState.h"
#include "clsWAD.h"

#include <memory>

namespace {

void AddResourceSections(std::vector<clsSection>& Sections, clsMerged& Merged, const clsMergeKinds& Kinds) {
    // Indexed by ResourceType, so the order here must match the values of that enum.
    const bool merged[] = {Kinds.Patches, Kinds.Flats, Kinds.Sprites};
    for (ResourceType kind : ResourceKinds) {
        clsResourceList& list = Merged.List(kind);
        if (!merged[kind] || !list.PWADLumps()) continue;
        // Starts at two for the pair of markers around the namespace. Entries from the IWAD add
        // nothing: a list of 100 with 90 from the IWAD counts 2 + 10 = 12.
        std::int32_t lumps = 2;
        for (std::int32_t i = 0; i < list.nLumps(); ++i) lumps += list.GetLump(i)->IWAD ? 0 : 1;
        Sections.push_back({"Writing " + list.TypeName(true) + "...", lumps, [&list](clsWAD& Dest) {
                                list.CompileToWAD(Dest);
                            }});
    }
}

// The texture lumps written in a section, shared by the sections that use them.
struct TextureLumps {
    bool Pnames = false;  // a PNAMES is written
    // The names PNAMES will hold; a name's position is the number textures refer to it by.
    std::vector<std::string> Table;
    // Each stays null unless a carried loose lump of that name is to be written.
    std::unique_ptr<clsTextureList> CarriedTexture1, CarriedTexture2;
    clsTextureList::IWADCarry IWAD;
};

bool CarriesTextureLumps(const clsCarryList& Carried) {
    // A unit without a Source is a block's marker, and one with a Namespace lies inside a block;
    // neither is a texture lump that needs numbering.
    for (const clsCarryList::Unit& unit : Carried.InWritingOrder())
        if (unit.Namespace.empty() && unit.Source && (unit.Name == "TEXTURE1" || unit.Name == "TEXTURE2")) return true;
    return false;
}

// The PNAMES the IWAD's textures are numbered against.
std::vector<std::string> IWADPatchNames(const clsTextureList& Merged, clsWAD& IWAD) {
    // Owns the list when it has to be loaded here, and must live until the names are copied out
    // below.
    std::unique_ptr<clsTextureList> own;
    const clsTextureList* list = &Merged;
    // A merged texture list without patch names cannot supply the numbering, so the IWAD's
    // TEXTURE1 is loaded for it.
    if (Merged.nPatchNames() == 0) list = (own = clsTextureList::Named(IWAD, true, "TEXTURE1")).get();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list->nPatchNames(); ++i) names.push_back(list->GetPatchName(i));
    return names;
}

void AddTextureSections(std::vector<clsSection>& Sections, clsMerged& Merged, const clsRunInputs& Inputs,
                        const clsMergeKinds& Kinds, std::shared_ptr<TextureLumps> Lumps) {
    // Textures count as merged only when a PWAD brought some in; the setting alone writes no
    // TEXTURE1.
    const bool textures = Kinds.Textures && Merged.Textures.PWADTextures();
    clsResourceList& patches = Merged.List(PatchType);
    // Carried texture lumps of several PWADs must all find their patches through one PNAMES.
    if (!textures && !(Kinds.Patches && patches.PWADLumps()) && !CarriesTextureLumps(Merged.Carried)) return;
    // A log line only: it adds no lumps and its Write is empty, so Write must be tested before it
    // is called.
    Sections.push_back({"Mapping texture patches to indices...", 0, nullptr});
    Lumps->Pnames = true;
    // The base of the numbering comes first and keeps its positions. With 350 names in it,
    // numbered 0 to 349, the first further name a texture needs becomes 350.
    Lumps->Table = Kinds.Patches ? patches.Names() : IWADPatchNames(Merged.Textures, *Inputs.IWAD);
    // Textures that need more patch names than their 16-bit numbers reach stop
    // the run here, before the destination is touched.
    if (textures)
        if (std::string problem = Merged.Textures.PatchTableOverflow(Lumps->Table); !problem.empty())
            throw clsError(-1, "clsMergeRun.Start", problem);
    // Merged textures are numbered first, then the carried ones, then the IWAD's. The order
    // decides which numbers the added names get.
    if (textures) Merged.Textures.RemapPatchIndices(Lumps->Table);
    // The carried texture lumps that win, numbered against the same PNAMES.
    for (const clsCarryList::Unit& unit : Merged.Carried.InWritingOrder()) {
        if (!unit.Namespace.empty() || !unit.Source) continue;
        const bool first = unit.Name == "TEXTURE1";
        if (!first && unit.Name != "TEXTURE2") continue;
        // Loaded from the PWAD the unit came from, since its patch numbers mean nothing outside
        // that file.
        auto list = clsTextureList::Named(*unit.Source, false, unit.Name);
        list->RemapPatchIndices(Lumps->Table);
        (first ? Lumps->CarriedTexture1 : Lumps->CarriedTexture2) = std::move(list);
    }
    // The TEXTURE1 the destination gets from the merge or from a carried lump, or null if neither
    // gives one; merged textures come before a carried lump.
    const clsTextureList* texture1 = textures ? &Merged.Textures : Lumps->CarriedTexture1.get();
    Lumps->IWAD = clsTextureList::CarryIWADTextures(*Inputs.IWAD, Lumps->Table, texture1);
    // The callback shares ownership of Lumps and reads Table when it runs, so it writes the table
    // with every name added during the layout.
    Sections.push_back({"Writing patch names...", 1, [Lumps](clsWAD& Dest) {
                            clsTextureList::SavePNAMESToWAD(Dest, Lumps->Table);
                        }});
    if (textures)
        Sections.push_back({"Writing textures...", 1, [&Merged](clsWAD& Dest) { Merged.Textures.SaveToWAD(Dest); }});
    if (Lumps->IWAD.Texture1)
        Sections.push_back({"Writing the IWAD's TEXTURE1 against the new patch names...", 1, [Lumps](clsWAD& Dest) {
                                Lumps->IWAD.Texture1->SaveToWAD(Dest, "TEXTURE1");
                            }});
    if (Lumps->IWAD.Texture2)
        Sections.push_back({"Writing the IWAD's TEXTURE2 against the new patch names...", 1, [Lumps](clsWAD& Dest) {
                                Lumps->IWAD.Texture2->SaveToWAD(Dest, "TEXTURE2");
                            }});
}

void AddMapSection(std::vector<clsSection>& Sections, clsMerged& Merged, const clsMergeKinds& Kinds) {
    if (!Kinds.Maps || Merged.Maps.nMaps() == 0) return;
    std::int32_t lumps = 0;
    bool info = false;
    for (std::int32_t i = 0; i < Merged.Maps.nMaps(); ++i) {
        const auto map = Merged.Maps.GetMap(i);
        // One for the marker, then the enum value of Behavior as the number of lumps before
        // BEHAVIOR, and one more for BEHAVIOR itself in a Hexen map. The sum must match what
        // SaveToWAD writes, or the plan's lump count is off.
        lumps += 1 + static_cast<std::int32_t>(clsMapList::Behavior) + (map->HexenFormat ? 1 : 0);
        // One map with InfoData is enough for the MAPINFO, which is counted once however many maps
        // have some.
        info = info || !map->InfoData.empty();
    }
    Sections.push_back({"Writing maps...", lumps + (info ? 1 : 0), [&Merged](clsWAD& Dest) {
                            Merged.Maps.SaveToWAD(Dest);
                        }});
}

void WriteCarried(clsWAD& Dest, const std::vector<clsCarryList::Unit>& Units, const TextureLumps& Lumps) {
    for (const clsCarryList::Unit& unit : Units) {
        // Only loose lumps get the renumbered texture lists; a lump called TEXTURE1 inside a block
        // is copied as it is.
        const bool loose = unit.Namespace.empty() && unit.Source;
        if (!unit.Source) {
            Dest.LumpAdd(unit.Name, {});  // a block's marker
        } else if (loose && unit.Name == "TEXTURE1" && Lumps.CarriedTexture1) {
            Lumps.CarriedTexture1->SaveToWAD(Dest, "TEXTURE1");
        } else if (loose && unit.Name == "TEXTURE2" && Lumps.CarriedTexture2) {
            Lumps.CarriedTexture2->SaveToWAD(Dest, "TEXTURE2");
        } else {
            // Writes a unit's lumps one after the other, which keeps a map's marker directly
            // before its lumps.
            for (std::int32_t lump : unit.Lumps) Dest.LumpCopy(unit.Source->LumpName(lump), *unit.Source, lump);
        }
    }
}

void AddCarriedSection(std::vector<clsSection>& Sections, clsMerged& Merged, std::shared_ptr<TextureLumps> Lumps) {
    if (Merged.Carried.nUnits() == 0) return;
    // True only once AddTextureSections has decided to write a PNAMES, hence the order of the two
    // calls.
    const bool numbered = Lumps->Pnames;
    // The callback runs after this function has returned, so it shares ownership of the unit list.
    auto units = std::make_shared<std::vector<clsCarryList::Unit>>(Merged.Carried.InWritingOrder());
    std::int32_t lumps = 0;
    std::vector<clsCarryList::Unit> kept;
    for (clsCarryList::Unit& unit : *units) {
        // The merge's own PNAMES serves every texture lump written.
        if (numbered && unit.Namespace.empty() && unit.Source && unit.Name == "PNAMES") continue;
        // A marker unit has no Source and is written as one empty lump; any other unit counts each
        // of its lumps.
        lumps += unit.Source ? static_cast<std::int32_t>(unit.Lumps.size()) : 1;
        kept.push_back(std::move(unit));
    }
    *units = std::move(kept);
    Sections.push_back({"Writing the other lumps...", lumps,
                        [units, Lumps](clsWAD& Dest) { WriteCarried(Dest, *units, *Lumps); }});
}

}  // namespace

std::vector<clsSection> DestinationSections(clsMerged& Merged, const clsRunInputs& Inputs,
                                            const clsMergeKinds& Kinds) {
    std::vector<clsSection> sections;
    // One object for both the texture and the carried sections, so they use the same patch
    // numbers.
    auto lumps = std::make_shared<TextureLumps>();
    AddResourceSections(sections, Merged, Kinds);
    AddTextureSections(sections, Merged, Inputs, Kinds, lumps);
    AddMapSection(sections, Merged, Kinds);
    AddCarriedSection(sections, Merged, lumps);
    return sections;
}

// Sections of 12, 0, 1 and 1 lumps give 14, without anything being written.
std::int32_t LumpCount(const std::vector<clsSection>& Sections) {
    std::int32_t count = 0;
    for (const clsSection& section : Sections) count += section.Lumps;
    return count;
}
