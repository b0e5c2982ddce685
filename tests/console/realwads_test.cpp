// Merges Debian's real WADs and checks the output from its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "process.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;

namespace {

const std::filesystem::path kDoom = "/usr/share/games/doom";

bool isMapLump(const std::string& name) {
    for (const char* n : {"THINGS", "VERTEXES", "SIDEDEFS", "SECTORS", "SEGS", "SSECTORS", "NODES", "LINEDEFS",
                          "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"})
        if (name == n)
            return true;
    return false;
}

size_t positionOf(const ReadWad& wad, const std::string& name) {
    for (size_t i = 0; i < wad.lumps.size(); ++i)
        if (wad.lumps[i].name == name)
            return i;
    return std::string::npos;
}

// The lumps after the first `start` and before the `end` that follows it.
std::vector<ReadLump> between(const ReadWad& wad, const std::string& start, const std::string& end) {
    std::vector<ReadLump> inside;
    size_t at = positionOf(wad, start);
    for (size_t i = at == std::string::npos ? wad.lumps.size() : at + 1; i < wad.lumps.size(); ++i) {
        if (wad.lumps[i].name == end)
            break;
        inside.push_back(wad.lumps[i]);
    }
    return inside;
}

// Facts of freedoom2.wad and freedm.wad, read from their directories: sprites between
// S_START and S_END; then P_START, the patches between P1_START and P1_END, the empty
// P2 and P3 blocks, P_END; then the same for the flats with F. Nothing else is a marker.
void expectTheKnownLayout(const ReadWad& wad) {
    std::vector<size_t> markers;
    for (const char* name : {"S_START", "S_END", "P_START", "P1_START", "P1_END", "P2_START", "P2_END", "P3_START",
                             "P3_END", "P_END", "F_START", "F1_START", "F1_END", "F2_START", "F2_END", "F3_START",
                             "F3_END", "F_END"}) {
        markers.push_back(positionOf(wad, name));
        ASSERT_NE(markers.back(), std::string::npos) << name;
    }
    EXPECT_TRUE(std::is_sorted(markers.begin(), markers.end()));
    EXPECT_EQ(markers[5] + 1, markers[6]); // P2 and P3 are empty
    EXPECT_EQ(markers[7] + 1, markers[8]);
    EXPECT_EQ(markers[13] + 1, markers[14]); // F2 and F3 too
    EXPECT_EQ(markers[15] + 1, markers[16]);
    EXPECT_GT(between(wad, "S_START", "S_END").size(), 100u);
    EXPECT_GT(between(wad, "P1_START", "P1_END").size(), 100u);
    EXPECT_GT(between(wad, "F1_START", "F1_END").size(), 100u);
}

// What each namespace and the loose lumps should hold when the inputs are merged in
// order, for each name the data of its last occurrence. Markers do not nest: P_START
// opens the patches, P1_START is one of them and P1_END ends them; P2_START and
// P3_START open and end empty blocks, and P_END ends nothing. The same for the flats.
struct Expected {
    std::map<std::string, std::map<std::string, Bytes>> namespaces;
    std::map<std::string, Bytes> loose;

    void add(const ReadWad& wad) {
        for (const ReadLump& l : between(wad, "S_START", "S_END"))
            namespaces["SS"][l.name] = l.data;
        namespaces["PP"]["P1_START"] = {};
        for (const ReadLump& l : between(wad, "P1_START", "P1_END"))
            namespaces["PP"][l.name] = l.data;
        namespaces["FF"]["F1_START"] = {};
        for (const ReadLump& l : between(wad, "F1_START", "F1_END"))
            namespaces["FF"][l.name] = l.data;
        const size_t sprites[] = {positionOf(wad, "S_START"), positionOf(wad, "S_END")};
        const size_t patches[] = {positionOf(wad, "P_START"), positionOf(wad, "P_END")};
        const size_t flats[] = {positionOf(wad, "F_START"), positionOf(wad, "F_END")};
        for (size_t i = 0; i < wad.lumps.size(); ++i) {
            bool inBlock = (i >= sprites[0] && i <= sprites[1]) || (i >= patches[0] && i <= patches[1]) ||
                           (i >= flats[0] && i <= flats[1]);
            if (!inBlock)
                loose[wad.lumps[i].name] = wad.lumps[i].data;
        }
    }
};

} // namespace

TEST(RealWads, Freedoom2AndFreedmMergeIntoAValidPwad) {
    if (!std::filesystem::exists(kDoom / "freedoom2.wad") || !std::filesystem::exists(kDoom / "freedm.wad"))
        GTEST_FAIL() << "Debian's freedoom and freedm packages are not installed (scripts/setup installs them)";
    TempDir dir;
    auto r = runTorvanel(dir.path(), {(kDoom / "freedoom2.wad").string(), (kDoom / "freedm.wad").string(), "-o", "out.wad"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);

    Expected expected;
    for (const char* name : {"freedoom2.wad", "freedm.wad"}) {
        ReadWad input = readWadFile(kDoom / name);
        SCOPED_TRACE(name);
        expectTheKnownLayout(input);
        expected.add(input);
    }
    ReadWad out = readWadFile(dir / "out.wad");
    EXPECT_EQ(out.identification, "PWAD");

    // Loose lumps first, then one block per namespace between freshly written markers.
    std::map<std::string, std::vector<ReadLump>> blocks;
    std::vector<std::string> blockOrder;
    std::set<std::string> looseSeen;
    std::string open;
    bool inSections = false;
    for (const ReadLump& l : out.lumps) {
        if (open.empty() && l.name.ends_with("_START") && l.data.empty()) {
            open = l.name == "SS_START" ? "SS" : l.name == "FF_START" ? "FF" : l.name.substr(0, l.name.size() - 6);
            EXPECT_FALSE(blocks.count(open)) << "namespace written twice: " << open;
            blockOrder.push_back(open);
            blocks[open];
            continue;
        }
        if (!open.empty()) {
            std::string end = open == "SS" ? "S_END" : open == "FF" ? "F_END" : open + "_END";
            if (l.name == end && l.data.empty()) {
                open.clear();
                continue;
            }
            blocks[open].push_back(l);
            continue;
        }
        ASSERT_TRUE(blockOrder.empty()) << "loose lump " << l.name << " after the namespaces";
        // The texture lumps and the maps stand between the loose lumps and the namespaces;
        // their own tests check them.
        if (l.data.empty() || isMapLump(l.name) || l.name == "TEXTURE1" || l.name == "PNAMES") {
            inSections = true;
            continue;
        }
        EXPECT_FALSE(inSections) << "loose lump " << l.name << " after the textures or maps";
        EXPECT_TRUE(looseSeen.insert(l.name).second) << "loose lump twice: " << l.name;
        ASSERT_TRUE(expected.loose.count(l.name)) << l.name;
        EXPECT_EQ(l.data, expected.loose[l.name]) << "loose lump " << l.name << " is not its last version";
    }
    EXPECT_TRUE(open.empty());
    EXPECT_TRUE(looseSeen.count("PLAYPAL"));

    EXPECT_EQ(std::set<std::string>(blockOrder.begin(), blockOrder.end()), (std::set<std::string>{"SS", "PP", "FF"}));
    for (const auto& [ns, lumps] : blocks) {
        // sorted by name (the default), one lump per name, each the last version
        std::vector<std::string> names;
        for (const ReadLump& l : lumps) {
            names.push_back(l.name);
            EXPECT_EQ(l.data, expected.namespaces[ns][l.name]) << ns << ":" << l.name;
        }
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ns;
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << ns;
        if (ns != "PP") { // patches that no texture names are filtered out
            EXPECT_EQ(lumps.size(), expected.namespaces[ns].size()) << ns;
        }
    }

    // The sections in their fixed order: loose lumps, text lumps (freedm's ZMAPINFO),
    // TEXTURE1 and PNAMES, the maps, the namespaces.
    auto at = [&](const std::string& name) {
        for (size_t i = 0; i < out.lumps.size(); ++i)
            if (out.lumps[i].name == name)
                return static_cast<long>(i);
        return -1L;
    };
    std::vector<long> order{at("PLAYPAL"), at("ZMAPINFO"), at("TEXTURE1"), at("PNAMES"), at("MAP01"), at("SS_START")};
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_GE(order[i], 0) << "section " << i << " missing";
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order[3], order[2] + 1); // PNAMES right after TEXTURE1
}
