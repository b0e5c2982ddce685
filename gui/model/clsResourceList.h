// clsResourceList: the patches, flats or sprites of one or more WAD files.
//
// LoadFromWAD gathers the lumps of the list's kind from every block between
// one of the kind's start markers and the next end marker of one open clsWAD,
// in file order (WADs joined end to end hold several); entries name their
// lump, they never hold its data. A later block's entry of a name already
// listed is listed again, so a merge meets it as any duplicate. CompileToWAD writes the entries that did not come
// from the IWAD between the kind's markers; CompilePNAMESToWAD (patch lists
// only) writes a PNAMES naming every entry in list order, so a patch's
// position in the list is its number in that PNAMES.
//
// Markers by kind: patches start at PP_START or P_START and end at P_END
// or PP_END, and are written between PP_START and PP_END; flats and sprites
// likewise with F/FF and S/SS.
//
// NumForName finds the first entry of a name exactly (case-sensitive) in
// constant time, and stays exact after AddLump, ReplaceLump and renames.
// Lists are shared by reference and are neither copied nor moved. Index
// arguments outside 0 to nLumps() - 1 raise clsError; errors of the clsWAD
// calls reach the caller unchanged.
#pragma once

#include "clsNameIndex.h"
#include "clsResourceLump.h"
#include "modResourceList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class clsWAD;

class clsResourceList {
public:
    clsResourceList();
    ~clsResourceList();
    clsResourceList(const clsResourceList&) = delete;
    clsResourceList& operator=(const clsResourceList&) = delete;

    std::int32_t nLumps() const { return static_cast<std::int32_t>(Lumps_.size()); }

    // Appends a new, empty entry and returns it for the caller to fill.
    std::shared_ptr<clsResourceLump> AddLump();
    std::shared_ptr<clsResourceLump> GetLump(std::int32_t Index) const;
    // Puts NewLump (the object itself, shared) at Index in place of the entry there.
    void ReplaceLump(std::shared_ptr<clsResourceLump> NewLump, std::int32_t Index);

    // Sets the kind and, for PatchType, FlatType and SpriteType, its markers.
    void SetResourceType(ResourceType NewType);
    ResourceType ListType() const { return ListType_; }
    const std::string& StartMarker() const { return StartMarker_; }
    const std::string& AltStartMarker() const { return AltStartMarker_; }
    const std::string& EndMarker() const { return EndMarker_; }
    const std::string& AltEndMarker() const { return AltEndMarker_; }

    // The first position whose entry's name equals Name exactly, or -1.
    std::int32_t NumForName(const std::string& Name);
    // "patch"/"patches", "flat"/"flats", "sprite"/"sprites"; empty for another kind.
    std::string TypeName(bool Plural) const;

    // Appends the kind's lumps of WAD, every block in file order, each marked
    // with IWAD. Several calls append.
    void LoadFromWAD(const std::shared_ptr<clsWAD>& WAD, bool IWAD);
    // What the last LoadFromWAD found wrong with the kind's markers, one line
    // each, naming the file and the marker: a start marker with no end marker
    // after it ("b.wad has S_START but no S_END after it: its sprites run to
    // the end of the file."), and an end marker of a kind the file has opened
    // no block of before it ("b.wad has S_END without a start marker before
    // it: the marker closes nothing.").
    const std::vector<std::string>& MarkerWarnings() const { return MarkerWarnings_; }
    // Start marker, every entry not from the IWAD in list order, end marker.
    void CompileToWAD(clsWAD& WAD) const;
    // True when some entry did not come from the IWAD.
    bool PWADLumps() const;
    // Every entry's name, in list order.
    std::vector<std::string> Names() const;
    // For a patch list: a PNAMES lump naming every entry, IWAD ones included.
    void CompilePNAMESToWAD(clsWAD& WAD) const;
    // No entries; the kind and its markers stay.
    void Clear();

private:
    void CheckIndex(std::int32_t Index, const char* Source) const;
    void Append(std::shared_ptr<clsResourceLump> Lump);

    std::vector<std::shared_ptr<clsResourceLump>> Lumps_;
    ResourceType ListType_ = PatchType;
    std::string StartMarker_, AltStartMarker_, EndMarker_, AltEndMarker_;
    std::vector<std::string> MarkerWarnings_;
    clsNameIndex Index_;
};
