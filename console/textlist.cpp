#include "textlist.h"

#include "format.h"
#include "textlumps.h"
#include "util.h"

namespace torvanel {

void TextList::addWad(WAD& wad) {
    wad.lumps().forEach([&](LumpRef& lump) {
        // A used lump belongs to an earlier list, such as the SCRIPTS of a binary map.
        if (lump->used())
            return;
        const std::string& name = lump->name();
        if (findName(textLumpNames, name) < 0)
            return;
        const uint64_t adding = lump->size() + (lumps_.contains(name) ? 1u : 0u);
        if (adding > limit_ - joinedBytes_)
            throw TextError(format("Merging text lump %s would make the joined text lumps larger than a WAD can "
                                   "hold (%s bytes)",
                                   {name, std::to_string(limit_)}));
        joinedBytes_ += adding;
        if (lumps_.contains(name)) {
            Bytes& joined = lumps_.get(name)->data;
            joined.push_back('\n');
            joined.insert(joined.end(), lump->data().begin(), lump->data().end());
            console_.writeColored(Color::lightGreen, "Merging text lump %s", {name});
        } else {
            lumps_.append(name, std::make_shared<TextLump>(TextLump{name, lump->data().toBytes()}));
        }
        lump->setUsed(true);
    });
}

void TextList::writeTextLumps(WAD& output) const {
    lumps_.forEach([&](const TextLumpRef& text) { output.addLump(std::make_shared<Lump>(text->name, text->data)); });
}

} // namespace torvanel
