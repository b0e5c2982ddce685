// The rewriting of map definitions (MAPINFO, ZMAPINFO, UMAPINFO, DEHACKED) and the
// search for map names in other text lumps, on arbitrary text.
//
// Input: one option byte, whose two low bits choose the rewriting (MAPINFO, UMAPINFO,
// DEHACKED, references), then the lump's text.
//
// With nothing renamed, every rewriting gives its text back unchanged. With MAP01 and
// E1M1 renamed, every line it leaves names a line of the text and one of the old
// names; and where the text names neither new name, MAPINFO's and UMAPINFO's rewriting
// undone gives the text back (but for the letter case of the names).
#include <algorithm>
#include <cctype>
#include <string>

#include "dehackedrewrite.h"
#include "fuzzsupport.h"
#include "mapinforewrite.h"
#include "maprewrite.h"

using namespace torvanel;
using fuzzsupport::check;

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool mentions(const std::string& text, const std::string& upperWord) {
    return upper(text).find(upperWord) != std::string::npos;
}

uint32_t lineCount(const std::string& text) { return static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] & 3;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const MapRenames none(std::vector<MapRename>{});
    const MapRenames forward(std::vector<MapRename>{{"MAP01", "MAP17"}, {"E1M1", "E2M3"}});
    const MapRenames back(std::vector<MapRename>{{"MAP17", "MAP01"}, {"E2M3", "E1M1"}});

    if (mode == 3) {
        for (const UnrewrittenReference& left : findMapReferences(text, forward))
            check(left.line >= 1 && left.line <= lineCount(text) && (left.map == "MAP01" || left.map == "E1M1"),
                  "a reference names a line of the text and an old name");
        return 0;
    }
    auto rewrite = [&](const std::string& in, const MapRenames& renames) {
        return mode == 0 ? rewriteMapinfo(in, renames) : mode == 1 ? rewriteUmapinfo(in, renames)
                                                                   : rewriteDehacked(in, renames);
    };
    const RewrittenText same = rewrite(text, none);
    check(same.text == text && same.left.empty(), "nothing renamed gives the text back unchanged");

    const RewrittenText out = rewrite(text, forward);
    for (const UnrewrittenReference& left : out.left)
        check(left.line >= 1 && left.line <= lineCount(text) && (left.map == "MAP01" || left.map == "E1M1"),
              "a line left names a line of the text and an old name");
    if (mode != 2 && !mentions(text, "MAP17") && !mentions(text, "E2M3"))
        // Names are written anew in upper case: the text comes back but for letter case.
        check(upper(rewrite(out.text, back).text) == upper(text), "undoing the renaming gives the text back");
    return 0;
}
