/*
 * Carries the new map names of one input into its definition lumps and reports the references that
 * stay as they were. `renameMapDefinitions` turns the renamings into a lookup table, walks the
 * directory twice and picks a rewriter or a plain search by the lump's name. Level-name keys
 * gathered from DEHACKED in the first walk are handed to the MAPINFO rewriter in the second, so
 * the walks cannot be swapped. New lumps are collected on the way and put in place after both
 * walks, and leftover references go through `unrewritten` to become findings.
 */
#include "definitionrenaming.h"

#include <cctype>
#include <map>

#include "dehackedrewrite.h"
#include "format.h"
#include "mapinforewrite.h"
#include "textlumps.h"
#include "util.h"

namespace torvanel {

namespace {

// The view borrows the lump's bytes, so it is good only as long as the lump keeps them.
std::string_view textOf(const Lump& lump) {
    const ByteView data = lump.data();
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// One finding per lump: the line when there is one, else the first few and how many
// more.
CheckFinding unrewritten(const Lump& lump, const std::string& path, const std::vector<UnrewrittenReference>& left,
                         const MapRenames& renames) {
    // A long line is cut so that the dots fit within the limit: one of 200 characters becomes 117
    // and "...", 120 in all.
    auto shown = [](const std::string& line) { return line.size() > 120 ? line.substr(0, 117) + "..." : line; };
    // A reference carries only the old name, so the new one is looked up again here; a name that
    // is not in the table gives an empty string.
    auto now = [&](const UnrewrittenReference& reference) {
        const MapRename* rename = renames.find(reference.map);
        return rename ? rename->to : std::string();
    };
    CheckFinding finding{CheckKind::mapReference, {}, {LumpOrigin{lump.source(), lump.position()}}, {}};
    const bool dehacked = lump.name() == "DEHACKED";
    if (left.size() == 1) {
        const UnrewrittenReference& reference = left.front();
        finding.message = format("%s of %s, line %s, names map %s, which is now %s; it is not rewritten: %s",
                                 {lump.name(), path, std::to_string(reference.line), reference.map, now(reference),
                                  shown(reference.text)});
        finding.remedy = dehacked ? format("Give %s its level name and par time in UMAPINFO or MAPINFO.", {now(reference)})
                                  : format("Write %s there by hand.", {now(reference)});
        return finding;
    }
    // With seven leftovers the message quotes the first five and ends in "; and 2 more", while its
    // opening count still says 7.
    constexpr size_t listed = 5;
    std::string lines;
    for (size_t i = 0; i < left.size() && i < listed; ++i)
        lines += format("%sline %s (%s, now %s): %s", {i ? "; " : "", std::to_string(left[i].line), left[i].map,
                                                       now(left[i]), shown(left[i].text)});
    if (left.size() > listed)
        lines += format("; and %s more", {std::to_string(left.size() - listed)});
    finding.message = format("%s of %s names renamed maps on %s lines, which are not rewritten: %s.",
                             {lump.name(), path, std::to_string(left.size()), lines});
    finding.remedy = dehacked ? "Give the renamed maps their level names and par times in UMAPINFO or MAPINFO."
                              : "Write their new names there by hand.";
    return finding;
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
    // Replacing waits until the walks are over, so the directory is not changed while it is being
    // iterated and the second walk still sees the input's own lumps.
    std::vector<std::pair<Directory::Position, LumpRef>> rewritten;
    // DEHACKED goes first: the level-name keys it renames are those that MAPINFO's and
    // ZMAPINFO's lookups follow, wherever these stand in the input.
    std::map<std::string, std::string> keys;
    // A lump passes the name test below in exactly one of the two rounds, so none is rewritten or
    // reported twice.
    for (const bool dehacked : {true, false})
        lumps.forEachAt([&](LumpRef& lump, Directory::Position position) {
            const std::string& name = lump->name();
            if ((name == "DEHACKED") != dehacked)
                return;
            const std::string_view text = textOf(*lump);
            RewrittenText out;
            if (name == "MAPINFO" || name == "ZMAPINFO")
                out = rewriteMapinfo(text, renames, keys);
            else if (name == "UMAPINFO")
                out = rewriteUmapinfo(text, renames);
            else if (name == "DEHACKED")
                out = rewriteDehacked(text, renames);
            else if (findName(textLumpNames, name) >= 0 || name == "SCRIPTS")
                out.left = findMapReferences(text, renames);
            else
                return;

            // `merge` keeps the entry already present when a key comes up again, so of two
            // DEHACKED lumps the earlier one decides.
            keys.merge(out.keys);
            result.music.merge(out.music);
            result.sky.merge(out.sky);
            if (!out.left.empty())
                result.findings.push_back(unrewritten(*lump, path, out.left, renames));
            // Only the definitions are rewritten; other text lumps are searched, and their
            // `out.text` is empty.
            const bool definition = name == "MAPINFO" || name == "ZMAPINFO" || name == "UMAPINFO" || dehacked;
            // A definition whose text comes out unchanged keeps its lump object; a lump can be
            // both rewritten here and named in a finding above.
            if (definition && out.text != text)
                rewritten.emplace_back(position, std::make_shared<Lump>(*lump, Bytes(out.text.begin(), out.text.end())));
        });
    for (auto& [position, lump] : rewritten)
        lumps.replace(position, std::move(lump));
    return result;
}

} // namespace torvanel
