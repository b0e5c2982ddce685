// clsCarryList: the lumps "Carry every other lump" takes into the destination.
//
// Units (modCoverage) are added PWAD by PWAD in file order. A unit whose
// namespace and name (compared in upper case) match one added before takes
// its place when its bytes differ, so a later PWAD wins where the earlier one
// stood; an equal one is skipped. Add says which of the three happened.
//
// The destination gets the units outside namespaces in the order they were
// first added, then each namespace as one block (in the order namespaces were
// first met): its start marker, its units, its end marker. Patches, flats and
// sprites carried as blocks (their kind not merged) get PP_, FF_ and SS_
// markers, as merged ones do; other namespaces keep their own name.
#pragma once

#include "modCoverage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class clsWAD;

class clsCarryList {
public:
    struct Unit {
        std::string Namespace, Name;
        std::shared_ptr<clsWAD> Source;
        std::vector<std::int32_t> Lumps;
    };
    enum class Added { New, Replaced, Equal };

    Added Add(const std::shared_ptr<clsWAD>& Source, const clsCarryUnit& New, std::string& PreviousSource);
    // The units in the order the destination gets them, with the markers of
    // each namespace as units without a source.
    std::vector<Unit> InWritingOrder() const;
    // How many lumps InWritingOrder writes.
    std::int32_t LumpCount() const;
    std::int32_t nUnits() const { return static_cast<std::int32_t>(Units_.size()); }
    // True when a lump of a carried unit is named Name (upper case), as a port would find it.
    bool Holds(const std::string& Name) const;

private:
    std::vector<Unit> Units_;
    std::unordered_map<std::string, std::size_t> ByKey_;
};
