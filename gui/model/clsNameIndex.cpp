#include "clsNameIndex.h"

#include <algorithm>
#include <utility>

clsIndexedName& clsIndexedName::operator=(const clsIndexedName& Other) {
    if (this != &Other) Set(Other.Text_);
    return *this;
}

void clsIndexedName::Set(std::string Text) {
    if (Text == Text_) return;
    std::string old = std::exchange(Text_, std::move(Text));
    for (std::size_t i = 0; i < Owners_.size(); ++i) {
        clsNameIndex* owner = Owners_[i];
        // Tell each index once, and whether it holds this item only once.
        if (std::find(Owners_.begin(), Owners_.begin() + static_cast<std::ptrdiff_t>(i), owner) !=
            Owners_.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        bool once = std::count(Owners_.begin(), Owners_.end(), owner) == 1;
        owner->Renamed(this, old, once);
    }
}

void clsIndexedName::Detach(clsNameIndex* Index) {
    auto found = std::find(Owners_.begin(), Owners_.end(), Index);
    if (found != Owners_.end()) Owners_.erase(found);
}

void clsNameIndex::Clear() {
    First_.clear();
    Dirty_ = false;
    Last_ = nullptr;
    LastPos_ = -1;
}

void clsNameIndex::Appended(const clsIndexedName* Item, std::int32_t Pos) {
    if (!Dirty_) First_.try_emplace(Item->Get(), Pos);
    Last_ = Item;
    LastPos_ = Pos;
}

void clsNameIndex::Invalidate() {
    Dirty_ = true;
    Last_ = nullptr;
    LastPos_ = -1;
}

void clsNameIndex::Renamed(const clsIndexedName* Item, const std::string& OldName, bool HeldOnce) {
    if (Dirty_) return;
    if (Item != Last_ || !HeldOnce) {
        Dirty_ = true;
        return;
    }
    // The last position is the first of its old name only when no earlier
    // item has that name; its new name is first only when no earlier one has it.
    auto old = First_.find(OldName);
    if (old != First_.end() && old->second == LastPos_) First_.erase(old);
    First_.try_emplace(Item->Get(), LastPos_);
}
