// Merges Debian's real WADs and checks the output from its bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "process.h"
#include "runtorvanel.h"
#include "wadbuilder.h"

using namespace testwad;

namespace {

const std::filesystem::path kDoom = "/usr/share/games/doom";

std::string normalised(const std::string& prefix) {
    if (prefix == "F" || prefix == "F1" || prefix == "F2" || prefix == "F3")
        return "FF";
    if (prefix == "S")
        return "SS";
    if (prefix == "P" || prefix == "P1" || prefix == "P2" || prefix == "P3")
        return "PP";
    return prefix;
}

bool isMapLump(const std::string& name) {
    for (const char* n : {"THINGS", "VERTEXES", "SIDEDEFS", "SECTORS", "SEGS", "SSECTORS", "NODES", "LINEDEFS",
                          "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"})
        if (name == n)
            return true;
    return false;
}

// What each namespace and the loose lumps should hold when the inputs are merged in
// order: for each name the data of its last occurrence.
struct Expected {
    std::map<std::string, std::map<std::string, Bytes>> namespaces;
    std::map<std::string, Bytes> loose;

    void add(const ReadWad& wad) {
        std::string open;
        for (const ReadLump& l : wad.lumps) {
            size_t start = l.name.find("_START"), end = l.name.find("_END");
            if (open.empty() && l.data.empty()) {
                if (start != std::string::npos && start > 0)
                    open = normalised(l.name.substr(0, start));
            } else if (!open.empty() && l.data.empty() && end != std::string::npos && end > 0) {
                open.clear();
            } else if (!open.empty()) {
                namespaces[open][l.name] = l.data;
            } else {
                loose[l.name] = l.data;
            }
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
    expected.add(readWadFile(kDoom / "freedoom2.wad"));
    expected.add(readWadFile(kDoom / "freedm.wad"));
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

    std::set<std::string> expectedNamespaces, writtenNamespaces(blockOrder.begin(), blockOrder.end());
    for (const auto& [name, lumps] : expected.namespaces)
        if (!lumps.empty())
            expectedNamespaces.insert(name);
    EXPECT_EQ(writtenNamespaces, expectedNamespaces);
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
    EXPECT_TRUE(blocks.count("SS") && blocks.count("FF") && blocks.count("PP"));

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
