// clsNameIndex and clsIndexedName: hashed look-up of the first position of a
// name in a list whose items can be renamed at any time.
//
// An item keeps its name in a clsIndexedName; a list keeps a clsNameIndex and
// attaches it to every item it holds. Renaming an item tells every index it is
// attached to. The index stays exact: it answers "first position with this
// name, or -1" exactly as a scan from position 0 would. Appending, and
// renaming the last item (what a merge does: add an entry, then copy or rename
// it), keep the index current in constant time; any other change marks it
// stale and the next look-up rebuilds it once.
//
// The list owns the bookkeeping: it must Attach an item when it starts holding
// it and Detach it when it stops (including in its destructor). Items must
// outlive their attachments; lists hold them by shared_ptr, so they do.
// Copying a clsIndexedName copies the text only, never the attachments.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class clsNameIndex;

class clsIndexedName {
public:
    clsIndexedName() = default;
    clsIndexedName(const clsIndexedName& Other) : Text_(Other.Text_) {}
    clsIndexedName& operator=(const clsIndexedName& Other);

    const std::string& Get() const { return Text_; }
    void Set(std::string Text);

    void Attach(clsNameIndex* Index) { Owners_.push_back(Index); }
    void Detach(clsNameIndex* Index);

private:
    std::string Text_;
    // One element per time an index holds this item (a list may hold it twice).
    std::vector<clsNameIndex*> Owners_;
};

class clsNameIndex {
public:
    clsNameIndex() = default;
    clsNameIndex(const clsNameIndex&) = delete;
    clsNameIndex& operator=(const clsNameIndex&) = delete;

    // The list was emptied.
    void Clear();
    // Item was appended at position Pos (the new last position).
    void Appended(const clsIndexedName* Item, std::int32_t Pos);
    // The list changed in some other way (an item replaced, moved or removed).
    void Invalidate();
    // Called by clsIndexedName::Set.
    void Renamed(const clsIndexedName* Item, const std::string& OldName, bool HeldOnce);

    // The first position whose name equals Name, or -1. NameAt(i) gives the
    // name at position i, for a rebuild over Count positions.
    template <class NameAtFn>
    std::int32_t Find(const std::string& Name, std::int32_t Count, NameAtFn NameAt) {
        if (Dirty_) {
            First_.clear();
            for (std::int32_t i = 0; i < Count; ++i) First_.try_emplace(NameAt(i), i);
            Dirty_ = false;
        }
        auto found = First_.find(Name);
        return found == First_.end() ? -1 : found->second;
    }

private:
    std::unordered_map<std::string, std::int32_t> First_;
    bool Dirty_ = false;
    const clsIndexedName* Last_ = nullptr;
    std::int32_t LastPos_ = -1;
};
