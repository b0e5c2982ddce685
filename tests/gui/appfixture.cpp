#include "appfixture.h"

#include "texturebuilder.h"
#include "wadbuilder.h"

namespace fixture {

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
