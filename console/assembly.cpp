#include "assembly.h"


#include "format.h"
#include "util.h"

namespace torvanel {

namespace {

// Whether the name is written otherwise than it is held: it has a byte of 128 or
// above. Two names can only come out the same when one of them is.
bool writtenOtherwise(LumpName name) { return (name.key() & 0x8080808080808080ull) != 0; }


// Where a lump came from, for messages: "b.wad, lump 3", or "made by the merge".
std::string origin(const Lump& lump) {
    if (!lump.source())
        return "made by the merge";
    return format("%s, lump %s", {lump.source()->path(), std::to_string(lump.position())});
}

// Names are written with bytes of 128 and above as "?", so two names that differ only
// there come out the same, and one would hide the other in a port. Each such pair
// within one part of the output is pointed out.
void warnOfSameWrittenNames(const WAD& output, Directory::Position from, Directory::Position to,
                            const std::string& part, Console& console) {
    bool any = false;
    for (Directory::Position i = from; i < to && !any; ++i)
        any = writtenOtherwise(output.lumps().lump(i).key());
    if (!any)
        return;
    NameIndex<LumpName> firstByWritten;
    firstByWritten.reserve(to - from);
    for (Directory::Position i = from; i < to; ++i) {
        const Lump& lump = output.lumps().lump(i);
        auto [at, added] = firstByWritten.emplace(writtenKey(lump.key()), i);
        if (added)
            continue;
        const Lump& first = output.lumps().lump(at);
        if (first.name() != lump.name())
            console.warn("Lumps %s (%s) and %s (%s) in %s are both written as %s.",
                         {first.name(), origin(first), lump.name(), origin(lump), part, writtenName(lump.name())});
    }
}

// The same for the textures of TEXTURE1, whose names are written the same way.
void warnOfSameWrittenTextureNames(const TextureList& textures, Console& console) {
    const bool any = textures.textures().forEach([](const TextureDef& texture) {
        return writtenOtherwise(texture.name) ? 1 : 0;
    }) != 0;
    if (!any)
        return;
    NameIndex<LumpName> firstByWritten;
    firstByWritten.reserve(textures.textures().length());
    textures.textures().forEachAt([&](const TextureDef& texture, uint32_t position) {
        auto [at, added] = firstByWritten.emplace(writtenKey(texture.name), position);
        const LumpName first = textures.textures().at(at).name;
        if (!added && first != texture.name)
            console.warn("Textures %s (%s) and %s (%s) in TEXTURE1 are both written as %s.",
                         {first.str(), textures.originOf(first), texture.name.str(), textures.originOf(texture.name),
                          writtenName(texture.name.str())});
    });
}

} // namespace

// The output in its fixed order: loose lumps, text lumps, ANIMATED, SWITCHES, TEXTURE1
// and PNAMES, maps, namespaces; each entry's part noted for the report.
void assemble(const Options& options, Merge& merge, Console& console) {
    WAD& output = merge.output;
    auto noteUpTo = [&](Directory::Position end, Section section, const std::string& group = {},
                        const std::string& renamed = {}) {
        if (merge.parts.size() < end)
            merge.parts.resize(end, ReportPart{section, group, renamed});
    };
    auto length = [&] { return output.lumps().length(); };

    merge.namespaces.writeLoose(output);
    warnOfSameWrittenNames(output, 0, length(), "the loose lumps", console);
    noteUpTo(length(), Section::loose);
    if (options.mergeText)
        merge.text.writeTextLumps(output);
    merge.umapinfo.writeUmapinfo(output);
    merge.dehacked.writeDehacked(output);
    noteUpTo(length(), Section::text);
    if (!merge.animated.animated().empty())
        merge.animated.writeAnimated(output);
    noteUpTo(length(), Section::animated);
    if (!merge.animated.switches().empty())
        merge.animated.writeSwitches(output);
    noteUpTo(length(), Section::switches);
    if (carriesTextures(merge)) {
        merge.textures.writeTextures(output);
        warnOfSameWrittenTextureNames(merge.textures, console);
    }
    for (Directory::Position i = static_cast<Directory::Position>(merge.parts.size()); i < length(); ++i)
        merge.parts.push_back(ReportPart{output.lumps().at(i)->name() == "PNAMES" ? Section::pnames : Section::textures, {}});

    const Directory::Position maps = length();
    // A renamed map's entries keep its input name as their map, and give the new one.
    std::string map, renamed;
    merge.maps.writeMaps(output, [&](const MapMarker& written, Directory::Position marker) {
        noteUpTo(marker, Section::map, map, renamed);
        map = written.inputName.empty() ? written.name : written.inputName;
        renamed = written.inputName.empty() ? std::string() : written.name;
    });
    noteUpTo(length(), Section::map, map, renamed);
    warnOfSameWrittenNames(output, maps, length(), "the maps", console);

    std::string ns;
    merge.namespaces.writeNamespaces(output, [&](const std::string& name, Directory::Position first) {
        noteUpTo(first - 1, Section::ns, ns); // the end marker of the one before
        ns = name;
        noteUpTo(length(), Section::ns, ns);
        warnOfSameWrittenNames(output, first, length(), "namespace " + ns, console);
    });
    noteUpTo(length(), Section::ns, ns);

    // Tables read but left empty are not written.
    if (!options.report.empty()) {
        auto dropAll = [&](const std::vector<LumpRef>& sources, DropReason reason) {
            for (const LumpRef& lump : sources)
                merge.record.drop(*lump, reason);
        };
        if (merge.textures.textures().length() == 0)
            dropAll(merge.textures.sources(), DropReason::noTextures);
        if (merge.animated.animated().empty())
            dropAll(merge.animated.animatedSources(), DropReason::emptyTable);
        if (merge.animated.switches().empty())
            dropAll(merge.animated.switchesSources(), DropReason::emptyTable);
    }
}

} // namespace torvanel
