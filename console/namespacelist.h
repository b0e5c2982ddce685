// NamespaceList gathers, from every input in turn, the lumps that no other content list
// has claimed: members of marker-delimited namespaces (sprites, flats, patches and any
// other "X_START"/"X_END" pair) and the remaining loose lumps. A later lump of the same
// name in the same namespace, or among the loose lumps, replaces an earlier one whose
// data differs, in place, with a warning. Input markers are never copied: the output's
// markers are written anew with fixed spellings. Unbalanced or stray markers are never
// an error, only a warning.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <string>

#include "console.h"
#include "mergerecord.h"
#include "orderedaa.h"
#include "samedata.h"
#include "wad.h"

namespace torvanel {

struct Namespace {
    std::string name;
    std::shared_ptr<LumpMap> lumps; // shared by every copy of the record
};

class NamespaceList {
public:
    explicit NamespaceList(Console& console) : console_(console) {}

    // Where to note the lumps that reach no output entry (none when null).
    void setRecord(MergeRecord* record) { record_ = record; }
    // Whether a later input's lumps for a sprite frame replace every earlier lump that
    // stands for the same rotations of that frame, a rotation-0 lump standing for all of
    // them (else lumps are replaced by name alone).
    void setSpriteFrames(bool whole) { spriteFrames_ = whole; }

    // Files the lumps of the input at `path` (the name its warnings give). A start marker
    // without an end marker after it, or an end marker of a namespace the input never
    // opened, is warned of, naming the file and the marker.
    void addWad(WAD& wad, const std::string& path);
    void sortNamespaces();
    void writeLoose(WAD& output) const;
    // Writes each namespace that has members between its markers; `written`, when given,
    // hears of each with the position of its first member.
    void writeNamespaces(WAD& output,
                         const std::function<void(const std::string& ns, Directory::Position first)>& written = {}) const;

    // Namespaces in order of first appearance.
    OrderedAA<LumpName, Namespace>& namespaces() { return namespaces_; }
    LumpMap& loose() { return loose_; }

private:
    void fileMember(Namespace& ns, const LumpRef& lump);
    void fileLoose(const LumpRef& lump);
    // Whether the lump replaces `current`, the kept lump of its name: only when its data
    // differs.
    bool differs(const Lump& current, const Lump& lump);
    // Takes out of the sprites every lump of an earlier input that stands for a rotation
    // of a frame the lump stands for, once per rotation and input, with "Replacing sprite
    // frame %s from %s" once per frame and input.
    // The lumps taken out stay in the map, marked, until `dropMarkedSprites` makes it
    // whole again at the end of the input: each frame costs only its own lumps.
    void replaceSpriteFrames(Namespace& sprites, const LumpRef& lump, NameIndex<uint64_t>& replaced);
    static bool coversRotation(const std::string& name, uint64_t frame, char rotation);
    void dropMarkedSprites(Namespace& sprites);
    // Whether the sprite lump is still one of the namespace's members.
    bool keptSprite(const Namespace& sprites, const LumpRef& lump) const;
    void indexSprite(const LumpRef& lump, const Lump* replacing);

    void dropped(const Lump& lump, DropReason reason, const Lump* by = nullptr) {
        if (record_)
            record_->drop(lump, reason, by);
    }

    Console& console_;
    MergeRecord* record_ = nullptr;
    bool spriteFrames_ = false;
    // With whole sprite frames: the sprite lumps filed so far by the frames they cover
    // (spriteFrameKeys), each with its place in the order of the namespace (a lump that
    // replaces another in place takes its place); those taken out and not yet dropped
    // from the map.
    struct IndexedSprite {
        LumpRef lump;
        uint64_t place;
    };
    std::unordered_map<uint64_t, std::vector<IndexedSprite>> spritesByFrame_;
    uint64_t nextSpritePlace_ = 0;
    // By the lump's address; flat, as an input can take out tens of thousands.
    NameIndex<uint64_t> markedSprites_;
    static uint64_t markKey(const Lump* lump) { return reinterpret_cast<uintptr_t>(lump); }
    bool marked(const Lump* lump) const { return markedSprites_.contains(markKey(lump)); }
    OrderedAA<LumpName, Namespace> namespaces_;
    LumpMap loose_;
    SameData sameData_;
};

// The namespace a start-marker prefix opens: F, F1-F3 are "FF"; S is "SS"; P, P1-P3 are
// "PP"; anything else stands as it is.
std::string normalizeNamespace(const std::string& prefix);

// The marker rule: an empty lump whose name holds "_START" after at least one character
// starts the namespace its prefix names, one that holds "_END" so ends one. Each gives
// the namespace (normalized), or empty when the lump is no such marker.
std::string namespaceStartedBy(const Lump& lump);
std::string namespaceEndedBy(const Lump& lump);

std::string startMarkerName(const std::string& ns);
std::string endMarkerName(const std::string& ns);

} // namespace torvanel
