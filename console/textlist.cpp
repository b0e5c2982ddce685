#include "textlist.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "format.h"
#include "textlumps.h"

namespace torvanel {

namespace {

constexpr uint64_t kJoinSlack = uint64_t{64} << 20;

// The same exact, case-sensitive membership as findName over textLumpNames, without
// 41 comparisons for every entry of a directory that may hold millions.
bool isTextLumpName(LumpName name) {
    static const NameIndex<LumpName> names = [] {
        NameIndex<LumpName> index;
        for (const auto& text : textLumpNames)
            index.set(LumpName(text), 0);
        return index;
    }();
    return names.contains(name);
}

} // namespace

uint64_t joinLimit(uint64_t inputBytes) {
    if (inputBytes > (UINT64_MAX - kJoinSlack) / 64)
        return UINT64_MAX;
    return 64 * inputBytes + kJoinSlack;
}

void TextList::limitJoins(uint64_t inputBytes) {
    inputBytes_ = inputBytes;
    eachLimit_ = joinLimit(inputBytes);
}

std::unordered_map<std::string, uint64_t> TextList::sizesAfter(const std::vector<LumpRef>& taken) const {
    std::unordered_map<std::string, uint64_t> sizes;
    uint64_t total = joinedBytes_;
    for (const LumpRef& lump : taken) {
        const std::string& name = lump->name();
        auto [it, first] = sizes.try_emplace(name, 0);
        const bool joins = !first || lumps_.contains(name);
        if (first && joins)
            it->second = lumps_.get(name)->data.size();
        const uint64_t adding = lump->size() + (joins ? 1u : 0u);
        if (adding > limit_ - total)
            throw TextError(format("Merging text lump %s would make the joined text lumps larger than a WAD can "
                                   "hold (%s bytes)",
                                   {name, std::to_string(limit_)}));
        if (adding > eachLimit_ - it->second)
            throw TextError(format("Merging text lump %s would make it larger than 64 times the inputs' total size "
                                   "of %s bytes, plus 64 MiB (%s bytes)",
                                   {name, std::to_string(inputBytes_), std::to_string(eachLimit_)}));
        total += adding;
        it->second += adding;
    }
    return sizes;
}

void TextList::addWad(WAD& wad) {
    // Held by reference: a directory keeps the lump objects that someone holds.
    // Walked by name: only the lumps of text-lump names are made into lump objects.
    std::vector<LumpRef> taken;
    const Directory& lumps = wad.lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        if (!isTextLumpName(lumps.nameAt(i)))
            continue;
        // A used lump belongs to an earlier list, such as the SCRIPTS of a binary map.
        LumpRef lump = lumps.at(i);
        if (!lump->used())
            taken.push_back(std::move(lump));
    }
    const std::unordered_map<std::string, uint64_t> sizes = sizesAfter(taken);

    for (const LumpRef& lump : taken) {
        const std::string& name = lump->name();
        const ByteView data = lump->data();
        const uint64_t size = sizes.at(name);
        if (lumps_.contains(name)) {
            Bytes& joined = lumps_.get(name)->data;
            // Room for all of this input at once, and (within the limits) at least twice as
            // much as before, so that neither many joins within an input nor many inputs
            // copy the text over and over.
            if (joined.capacity() < size)
                joined.reserve(std::max<uint64_t>(size, std::min({2 * joined.capacity(), limit_, eachLimit_})));
            joined.push_back('\n');
            joined.insert(joined.end(), data.begin(), data.end());
            joinedBytes_ += 1 + data.size();
            console_.notice("Merging text lump %s", {name});
        } else {
            auto text = std::make_shared<TextLump>(TextLump{name, {}, {}});
            text->data.reserve(size);
            text->data.assign(data.begin(), data.end());
            joinedBytes_ += data.size();
            lumps_.append(name, std::move(text));
        }
        lumps_.get(name)->sources.push_back(lump);
        lump->setUsed(true);
    }
}

void TextList::writeTextLumps(WAD& output) const {
    lumps_.forEach([&](const TextLumpRef& text) {
        LumpRef lump = output.addLump(std::make_shared<Lump>(text->name, text->data));
        for (const LumpRef& source : text->sources)
            lump->addOrigin(*source);
    });
}

} // namespace torvanel
