/*
 * Collects units in a vector, with a map from upper-case namespace and name to the index in it.
 * Add appends, skips or overwrites in place and nothing is removed, so stored indexes stay valid.
 * InWritingOrder derives the grouped sequence afresh on each call; the marker units exist only in
 * its result, so Holds, which walks Units_, does not see them.
 */
#include "clsCarryList.h"

#include "clsWAD.h"
#include "modUtil.h"

#include <set>

namespace {

// Lumps are compared pairwise in order, so the same lumps in another order, or one under another
// name, count as different.
bool SameBytes(const clsWAD& A, const std::vector<std::int32_t>& LumpsA, const clsWAD& B,
               const std::vector<std::int32_t>& LumpsB) {
    if (LumpsA.size() != LumpsB.size()) return false;
    for (std::size_t i = 0; i < LumpsA.size(); ++i)
        if (UpperCase(A.LumpName(LumpsA[i])) != UpperCase(B.LumpName(LumpsB[i])) ||
            A.LumpHash(LumpsA[i]) != B.LumpHash(LumpsB[i]))
            return false;
    return true;
}

std::string BlockMarker(const std::string& Namespace, const char* Tail) {
    // "P" gives "PP_START" while "TX" gives "TX_START"; a lower-case "p" is not doubled.
    const bool doubled = Namespace == "P" || Namespace == "F" || Namespace == "S";
    return (doubled ? Namespace + Namespace : Namespace) + Tail;
}

}  // namespace

clsCarryList::Added clsCarryList::Add(const std::shared_ptr<clsWAD>& Source, const clsCarryUnit& New,
                                      std::string& PreviousSource) {
    // The line break keeps the two parts apart: "A" with "BC" must not share a key with "AB" and
    // "C".
    const std::string key = UpperCase(New.Namespace) + "\n" + UpperCase(New.Name);
    // Units_.size() is the index the push_back below will fill; for a known key try_emplace leaves
    // the stored index alone.
    auto [at, first] = ByKey_.try_emplace(key, Units_.size());
    if (first) {
        Units_.push_back({New.Namespace, New.Name, Source, New.Lumps});
        return Added::New;
    }
    Unit& earlier = Units_[at->second];
    // Read before Source is replaced below; for a new unit PreviousSource is left untouched.
    PreviousSource = earlier.Source->WadName();
    if (SameBytes(*earlier.Source, earlier.Lumps, *Source, New.Lumps)) return Added::Equal;
    // Namespace and Name keep the spelling of the first unit added.
    earlier.Source = Source;
    earlier.Lumps = New.Lumps;
    return Added::Replaced;
}

std::vector<clsCarryList::Unit> clsCarryList::InWritingOrder() const {
    std::vector<Unit> order;
    std::vector<std::string> spaces;
    std::set<std::string> seen;
    for (const Unit& unit : Units_) {
        if (unit.Namespace.empty()) order.push_back(unit);
        else if (seen.insert(UpperCase(unit.Namespace)).second) spaces.push_back(unit.Namespace);
    }
    for (const std::string& space : spaces) {
        order.push_back({space, BlockMarker(space, "_START"), nullptr, {}});
        for (const Unit& unit : Units_)
            if (UpperCase(unit.Namespace) == UpperCase(space)) order.push_back(unit);
        order.push_back({space, BlockMarker(space, "_END"), nullptr, {}});
    }
    return order;
}

bool clsCarryList::Holds(const std::string& Name) const {
    for (const Unit& unit : Units_)
        for (std::int32_t lump : unit.Lumps)
            if (UpperCase(unit.Source->LumpName(lump)) == Name) return true;
    return false;
}

std::int32_t clsCarryList::LumpCount() const {
    std::int32_t count = 0;
    // A unit without a source is a marker: its Lumps is empty, yet it is written as one lump.
    for (const Unit& unit : InWritingOrder()) count += unit.Source ? static_cast<std::int32_t>(unit.Lumps.size()) : 1;
    return count;
}
