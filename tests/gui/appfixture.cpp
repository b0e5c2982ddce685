#include "appfixture.h"

#include "clsWAD.h"
#include "modUtil.h"

namespace fixture {

std::vector<LumpRecord> ReadLumps(const std::string& Path) {
    clsWAD wad;
    wad.WadOpen(Path);
    std::vector<LumpRecord> lumps;
    for (std::int32_t i = 0; i < wad.NumLumps(); ++i) lumps.push_back({wad.LumpName(i), wad.LumpGet(i)});
    return lumps;
}

std::vector<std::string> PnamesOf(const ByteString& Pnames) {
    std::vector<std::string> names;
    std::int32_t count = GetS32(Pnames, 0);
    for (std::int32_t i = 0; i < count; ++i)
        names.push_back(TrimNulls(std::string(reinterpret_cast<const char*>(Pnames.data() + 4 + 8 * i), 8)));
    return names;
}

std::vector<std::int16_t> PatchNumbersOf(const ByteString& Texture1) {
    std::vector<std::int16_t> numbers;
    std::int32_t count = GetS32(Texture1, 0);
    for (std::int32_t t = 0; t < count; ++t) {
        std::size_t at = static_cast<std::size_t>(GetS32(Texture1, 4 + 4 * t));
        std::int16_t patches = GetS16(Texture1, at + 20);
        for (std::int16_t p = 0; p < patches; ++p) numbers.push_back(GetS16(Texture1, at + 22 + 10 * p + 4));
    }
    return numbers;
}

}  // namespace fixture
