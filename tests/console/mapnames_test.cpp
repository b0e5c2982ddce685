/*
 * Checks the rules for map names without any WAD: which spellings are names of the MAPxx or ExMy
 * kind, which name is given next, and how values of the form INPUT:OLD=NEW become placements. A
 * name that cannot be parsed and a search that finds nothing free both give an empty optional. A
 * bad placement is thrown as a MapPlacementError whose text is shown to the user, so the tables
 * compare it word for word.
 */
#include "mapnames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using torvanel::MapPlacement;
using torvanel::MapPlacementError;
using torvanel::nextFreeMapName;
using torvanel::parseMapName;

// Any letter case is read and text() gives upper case. MAP needs at least two digits, so MAP1 is
// refused and MAP100 accepted, while the seven digits of MAP0000001 are too many.
TEST(MapNames, KindsAndSpellings) {
    EXPECT_EQ(parseMapName("map07")->text(), "MAP07");
    EXPECT_EQ(parseMapName("MAP100")->number, 100);
    EXPECT_EQ(parseMapName("e2m3")->text(), "E2M3");
    EXPECT_EQ(parseMapName("E1M10")->number, 10);
    for (const char* notAMap : {"MAP1", "MAPXX", "MAP01A", "E1", "EXM1", "E1MX", "TITLEMAP", "", "MAP0000001"})
        EXPECT_FALSE(parseMapName(notAMap)) << notAMap;
}

// An empty next means that there is no name to give, either because the last one is taken or
// because the name is of neither kind.
struct FreeCase {
    const char* name;
    std::vector<std::string> inUse;
    std::optional<std::string> next;
};

class NextFreeMapName : public testing::TestWithParam<FreeCase> {};

TEST_P(NextFreeMapName, FollowsTheHighestOfItsKind) {
    const FreeCase& c = GetParam();
    EXPECT_EQ(nextFreeMapName(c.name, torvanel::MapNamesInUse(c.inUse)), c.next);
}

// With E1M9 taken, episode 1 is full; the highest in episode 2 is E2M4, so E2M5 follows. An
// episode without maps starts at slot 1, as E3M9 leads to E4M1, and nothing follows E9M9.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextFreeMapName,
    testing::Values(
        // after the highest, not into a gap; the other kind does not count
        FreeCase{"MAP01", {"MAP01", "MAP02", "MAP16", "E1M9"}, "MAP17"},
        FreeCase{"MAP05", {"MAP05"}, "MAP06"},
        FreeCase{"MAP01", {"MAP01", "MAP98"}, "MAP99"},
        FreeCase{"MAP01", {"MAP01", "MAP99"}, std::nullopt},
        // the next slot of the episode, then of the next episode
        FreeCase{"E1M1", {"E1M1", "E1M2"}, "E1M3"},
        FreeCase{"E1M1", {"E1M1", "E1M9", "E2M4"}, "E2M5"},
        FreeCase{"E2M1", {"E2M1", "E1M3"}, "E2M2"},
        FreeCase{"E3M1", {"E3M9"}, "E4M1"},
        FreeCase{"E9M1", {"E9M9"}, std::nullopt},
        FreeCase{"START", {"START"}, std::nullopt}));

struct PlacementCase {
    std::vector<std::string> values;
    std::vector<MapPlacement> placed; // when no error
    std::string error;
};

class MapPlacements : public testing::TestWithParam<PlacementCase> {};

// Each case ends in one branch: a value that is accepted must have an empty error, and one that
// throws must match its message.
TEST_P(MapPlacements, AreReadOrRefused) {
    const PlacementCase& c = GetParam();
    // c.wad is both a whole path and the file name of x/c.wad. The exact path wins, giving input
    // 2, whereas b.wad matches only as the file name of input 1.
    const std::vector<std::string> inputs{"a.wad", "maps/b.wad", "c.wad", "x/c.wad"};
    try {
        EXPECT_EQ(torvanel::parseMapPlacements(c.values, inputs), c.placed);
        EXPECT_EQ(c.error, "");
    } catch (const MapPlacementError& e) {
        EXPECT_EQ(e.what(), c.error);
    }
}

// Repeats are found after names are put in upper case, so map20 collides with MAP20. No target may
// be given twice, and no map of an input placed twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapPlacements,
    testing::Values(
        PlacementCase{{"a.wad:MAP01=MAP20", "maps/b.wad:e1m1=e2m1"}, {{0, "MAP01", "MAP20"}, {1, "E1M1", "E2M1"}}, ""},
        // an input by its file name when only one input has it
        PlacementCase{{"b.wad:MAP01=MAP02"}, {{1, "MAP01", "MAP02"}}, ""},
        PlacementCase{{"x/c.wad:MAP01=MAP02"}, {{3, "MAP01", "MAP02"}}, ""},
        PlacementCase{{"c.wad:MAP01=MAP02", "c.wad:MAP02=MAP01"}, {{2, "MAP01", "MAP02"}, {2, "MAP02", "MAP01"}}, ""},
        PlacementCase{{"a.wad:MAP01"}, {}, "--map=a.wad:MAP01: expected INPUT:OLD=NEW, such as b.wad:MAP01=MAP17."},
        PlacementCase{{"MAP01=MAP02"}, {}, "--map=MAP01=MAP02: expected INPUT:OLD=NEW, such as b.wad:MAP01=MAP17."},
        PlacementCase{{"a.wad:MAP01=LEVEL2"}, {}, "--map=a.wad:MAP01=LEVEL2: LEVEL2 is not a map name (MAPxx or ExMy)."},
        PlacementCase{{"a.wad:STARTAN3=MAP02"}, {}, "--map=a.wad:STARTAN3=MAP02: STARTAN3 is not a map name (MAPxx or ExMy)."},
        PlacementCase{{"a.wad:MAP01="}, {}, "--map=a.wad:MAP01=:  is not a map name (MAPxx or ExMy)."},
        PlacementCase{{"d.wad:MAP01=MAP02"}, {}, "--map=d.wad:MAP01=MAP02: d.wad is not one of the input files."},
        PlacementCase{{"x.wad:MAP01=MAP02"}, {}, "--map=x.wad:MAP01=MAP02: x.wad is not one of the input files."},
        PlacementCase{{"cc.wad:MAP01=MAP02"}, {}, "--map=cc.wad:MAP01=MAP02: cc.wad is not one of the input files."},
        PlacementCase{{"a.wad:MAP01=MAP20", "c.wad:MAP03=map20"}, {},
                      "--map=c.wad:MAP03=map20: map MAP20 is already placed by --map=a.wad:MAP01=MAP20."},
        PlacementCase{{"a.wad:MAP01=MAP20", "a.wad:map01=MAP21"}, {},
                      "--map=a.wad:map01=MAP21: map MAP01 of a.wad is already placed by --map=a.wad:MAP01=MAP20."}));

// Unlike in the table, no input is exactly c.wad here, so nothing decides between the two file
// names.
TEST(MapPlacements, AnInputNamedTwiceByItsFileNameIsAmbiguous) {
    EXPECT_THROW(torvanel::parseMapPlacements({"c.wad:MAP01=MAP02"}, {"y/c.wad", "x/c.wad"}), MapPlacementError);
}
