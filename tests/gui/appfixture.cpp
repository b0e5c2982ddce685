/*
 * Supplies the IWAD that merge tests start from and reads merge output back as plain values to
 * compare. SmallIwad assembles its lumps in memory; after a run, ReadLumps turns a WAD file into
 * records, which Names and Find reduce to a name list or one lump. PnamesOf and PatchNumbersOf
 * unpack the bytes of such lumps, and ExpectNothingWritten checks a stopped run by its log,
 * errors, destination and folder.
 */
#include "appfixture.h"

#include "texturebuilder.h"
#include "wadbuilder.h"

#include <stdexcept>

namespace fixture {

ByteString SmallIwad() {
    return WadBuilder("IWAD")
        .lump("PLAYPAL", playpalLump())
        .lump("PNAMES", pnamesLump({"WALL1", "WALL2"}))
        .lump("TEXTURE1", textureLump({{"TEX1", 64, 128, {{0, 0, 0}}}, {"TEX2", 64, 128, {{0, 0, 1}}}}))
        .marker("P_START")
        .lump("WALL1", filled(40, 1))
        .lump("WALL2", filled(40, 2))
        .marker("P_END")
        .marker("F_START")
        .lump("FLOOR1", filled(4096, 3))
        .marker("F_END")
        .marker("S_START")
        .lump("TROOA1", filled(30, 4))
        .marker("S_END")
        .bytes();
}

std::vector<std::string> Names(const std::vector<LumpRecord>& Lumps) {
    std::vector<std::string> names;
    for (const auto& lump : Lumps) names.push_back(lump.Name);
    return names;
}

// Returns the first lump of that name, by reference into Lumps, so the vector must outlive the
// result. A missing name throws, as there is no record to refer to.
const LumpRecord& Find(const std::vector<LumpRecord>& Lumps, const std::string& Name) {
    for (const auto& lump : Lumps)
        if (lump.Name == Name) return lump;
    throw std::runtime_error("no lump " + Name);
}

// Before must be read from the destination ahead of the run. Files counts every entry of the
// folder, the IWAD and the destination among them, so a leftover temporary file raises it.
void MergeTest::ExpectNothingWritten(const ByteString& Before, std::ptrdiff_t Files) const {
    EXPECT_EQ(run.Log.back(), "Merge stopped. " + dest + " is unchanged.");
    EXPECT_FALSE(run.Logged("Creating " + dest + "..."));
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_EQ(readFile(dest), Before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("")), {}), Files);
}

std::vector<LumpRecord> ReadLumps(const std::string& Path) {
    std::vector<LumpRecord> lumps;
    for (const testwad::ReadLump& lump : testwad::readWadFile(Path).lumps) lumps.push_back({lump.name, lump.data});
    return lumps;
}

std::vector<std::string> PnamesOf(const ByteString& Pnames) { return testwad::parsePnames(Pnames); }

std::vector<std::int16_t> PatchNumbersOf(const ByteString& Texture1) {
    std::vector<std::int16_t> numbers;
    for (const testwad::TextureSpec& texture : testwad::parseTextureLump(Texture1, testwad::Layout::doom))
        for (const testwad::PatchSpec& patch : texture.patches) numbers.push_back(patch.patch);
    return numbers;
}

}  // namespace fixture
