#include "definitionrenaming.h"

#include <cctype>

#include "dehackedrewrite.h"
#include "format.h"
#include "mapinforewrite.h"
#include "textlumps.h"
#include "util.h"

namespace torvanel {

namespace {

std::string_view textOf(const Lump& lump) {
    const ByteView data = lump.data();
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

} // namespace

DefinitionRenaming renameMapDefinitions(WAD& wad, const std::string& path,
                                        const std::vector<MapRenaming>& renamings) {
    DefinitionRenaming result;
    if (renamings.empty())
        return result;
    std::vector<MapRename> list;
    for (const MapRenaming& renaming : renamings)
        list.push_back({upperCase(renaming.from), upperCase(renaming.to)});
    const MapRenames renames(std::move(list));

    Directory& lumps = wad.lumps();
    std::vector<std::pair<Directory::Position, LumpRef>> rewritten;
    lumps.forEachAt([&](LumpRef& lump, Directory::Position position) {
        const std::string& name = lump->name();
        const std::string_view text = textOf(*lump);
        RewrittenText out;
        if (name == "MAPINFO" || name == "ZMAPINFO")
            out = rewriteMapinfo(text, renames);
        else if (name == "UMAPINFO")
            out = rewriteUmapinfo(text, renames);
        else if (name == "DEHACKED")
            out = rewriteDehacked(text, renames);
        else if (findName(textLumpNames, name) >= 0 || name == "SCRIPTS")
            out.left = findMapReferences(text, renames);
        else
            return;

        result.music.insert(out.music.begin(), out.music.end());
        result.sky.insert(out.sky.begin(), out.sky.end());
        for (const UnrewrittenReference& reference : out.left) {
            const MapRename* rename = renames.find(reference.map);
            result.findings.push_back(CheckFinding{
                "map-reference",
                format("%s of %s, line %s, names map %s, which is now %s; it is not rewritten: %s",
                       {name, path, std::to_string(reference.line), reference.map, rename ? rename->to : "",
                        reference.text.size() > 120 ? reference.text.substr(0, 117) + "..." : reference.text}),
                {LumpOrigin{lump->source(), lump->position()}},
                name == "DEHACKED"
                    ? format("Give %s its level name and par time in UMAPINFO or MAPINFO.", {rename ? rename->to : ""})
                    : format("Write %s there by hand.", {rename ? rename->to : ""})});
        }
        if ((name == "MAPINFO" || name == "ZMAPINFO" || name == "UMAPINFO" || name == "DEHACKED") && out.text != text)
            rewritten.emplace_back(position, std::make_shared<Lump>(*lump, Bytes(out.text.begin(), out.text.end())));
    });
    for (auto& [position, lump] : rewritten)
        lumps.replace(position, std::move(lump));
    return result;
}

} // namespace torvanel
