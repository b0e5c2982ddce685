#include "namespacelist.h"

#include <algorithm>

#include "spritenames.h"

namespace torvanel {

std::string normalizeNamespace(const std::string& prefix) {
    if (prefix == "F" || prefix == "F1" || prefix == "F2" || prefix == "F3")
        return "FF";
    if (prefix == "S")
        return "SS";
    if (prefix == "P" || prefix == "P1" || prefix == "P2" || prefix == "P3")
        return "PP";
    return prefix;
}

namespace {

std::string markedNamespace(const Lump& lump, const char* suffix) {
    if (lump.size() != 0)
        return {};
    const size_t at = lump.name().find(suffix);
    return at == std::string::npos || at == 0 ? std::string() : normalizeNamespace(lump.name().substr(0, at));
}

} // namespace

std::string namespaceStartedBy(const Lump& lump) { return markedNamespace(lump, "_START"); }

std::string namespaceEndedBy(const Lump& lump) { return markedNamespace(lump, "_END"); }

std::string startMarkerName(const std::string& ns) { return ns == "SS" ? "SS_START" : ns == "FF" ? "FF_START" : ns + "_START"; }

std::string endMarkerName(const std::string& ns) { return ns == "SS" ? "S_END" : ns == "FF" ? "F_END" : ns + "_END"; }

void NamespaceList::addWad(WAD& wad, const std::string& path) {
    Namespace* open = nullptr; // a namespace left open never runs on into the next input
    std::string openedBy;      // the start marker of the open namespace, as the input spells it
    std::unordered_set<std::string> opened; // namespaces this input has opened
    NameIndex<uint64_t> replacedFrames; // the rotations and frames this input settled
    wad.lumps().forEach([&](LumpRef& lump) {
        const std::string& name = lump->name();
        bool empty = lump->size() == 0;
        if (!open) {
            if (empty) {
                const std::string ns = namespaceStartedBy(*lump);
                if (ns.empty()) {
                    // An end marker of a namespace this input never opened closes nothing. One
                    // of a namespace it did open is the outer end of nested markers
                    // (F_START F1_START ... F1_END F_END), which the inner end closed already.
                    const std::string ended = namespaceEndedBy(*lump);
                    if (!ended.empty() && !opened.contains(ended))
                        console_.warn("%s has %s without a start marker before it: the marker closes nothing.",
                                      {path, name});
                    // An empty lump outside any namespace goes nowhere.
                    if (!lump->used())
                        dropped(*lump, DropReason::emptyOutsideNamespace);
                    return;
                }
                if (!namespaces_.contains(ns))
                    namespaces_.append(ns, Namespace{ns, std::make_shared<LumpMap>()});
                open = &namespaces_.get(ns);
                openedBy = name;
                opened.insert(ns);
                lump->setUsed(true);
                dropped(*lump, DropReason::inputMarker); // the output writes its own markers
            } else {
                fileLoose(lump);
            }
            return;
        }
        if (const std::string ended = namespaceEndedBy(*lump); !ended.empty()) {
            // Any end marker closes whatever is open: markers do not nest. The end of
            // another of the sprite, flat and patch namespaces is most likely a slip, and a
            // port reads the open one on to its own end marker: the lumps that follow are
            // no longer where that input had them for the port.
            if (ended != open->name && (ended == "SS" || ended == "FF" || ended == "PP"))
                console_.warn("%s has %s after %s: it closes that namespace all the same, and the lumps after it "
                              "are not in it.",
                              {path, name, openedBy});
            lump->setUsed(true);
            dropped(*lump, DropReason::inputMarker);
            open = nullptr;
            return;
        }
        if (spriteFrames_ && open->name == "SS")
            replaceSpriteFrames(*open, lump, replacedFrames);
        fileMember(*open, lump);
    });
    if (open)
        console_.warn("%s has %s but no %s_END after it: its namespace runs to the end of the file.",
                      {path, openedBy, openedBy.substr(0, openedBy.size() - 6)});
    if (markedSprites_.size() != 0 && namespaces_.contains("SS"))
        dropMarkedSprites(namespaces_.get("SS"));
}

void NamespaceList::replaceSpriteFrames(Namespace& sprites, const LumpRef& lump,
                                        NameIndex<uint64_t>& replaced) {
    uint64_t frames[2];
    const int count = spriteFrameKeys(lump->name(), frames);
    for (int f = 0; f < count; ++f) {
        // Each rotation of a frame is settled once per input; rotation 0 stands for all.
        const char rotation = lump->name()[5 + 2 * static_cast<size_t>(f)];
        if (!replaced.emplace(frames[f] << 8 | static_cast<unsigned char>(rotation), 0).second)
            continue;
        auto indexed = spritesByFrame_.find(frames[f]);
        if (indexed == spritesByFrame_.end())
            continue;
        std::vector<IndexedSprite> stay, out;
        for (const IndexedSprite& earlier : indexed->second) {
            if (!keptSprite(sprites, earlier.lump))
                continue; // replaced or taken out since
            // An earlier lump goes when it stands for this rotation of the frame (as a port
            // that loads the inputs side by side replaces it); a rotation the later input
            // does not give stays, so a frame that relied on it stays whole.
            const bool sameRotation = rotation == '0' || earlier.lump->name()[5] == '0' ||
                                      coversRotation(earlier.lump->name(), frames[f], rotation);
            (earlier.lump->source() != lump->source() && sameRotation ? out : stay).push_back(earlier);
        }
        indexed->second = std::move(stay);
        if (out.empty())
            continue;
        // In the namespace's order, as a walk over it would meet them.
        std::sort(out.begin(), out.end(),
                  [](const IndexedSprite& x, const IndexedSprite& y) { return x.place < y.place; });
        for (const IndexedSprite& earlier : out) {
            dropped(*earlier.lump, DropReason::replacedFrame, lump.get());
            markedSprites_.emplace(markKey(earlier.lump.get()), 0);
        }
        if (!replaced.emplace(frames[f] << 8 | 0xFF, 0).second)
            continue; // told of already for this input
        const std::string frame = lump->name().substr(0, 4) + lump->name()[4 + 2 * static_cast<size_t>(f)];
        console_.warn("Replacing sprite frame %s from %s",
                      {frame, lump->source() ? lump->source()->path() : std::string()});
    }
}

// Whether the sprite lump of that name stands for `rotation` of the frame with that key
// (one of its one or two frames).
bool NamespaceList::coversRotation(const std::string& name, uint64_t frame, char rotation) {
    uint64_t frames[2];
    const int count = spriteFrameKeys(name, frames);
    for (int f = 0; f < count; ++f)
        if (frames[f] == frame) {
            const char own = name[5 + 2 * static_cast<size_t>(f)];
            return own == rotation || own == '0';
        }
    return false;
}

bool NamespaceList::keptSprite(const Namespace& sprites, const LumpRef& lump) const {
    // One look-up by key in the namespace's flat table first: the marked set is slower.
    const LumpMap::Position held = sprites.lumps->find(lump->key());
    return held != LumpMap::none && sprites.lumps->at(held) == lump && !marked(lump.get());
}

void NamespaceList::dropMarkedSprites(Namespace& sprites) {
    LumpMap kept;
    sprites.lumps->forEach([&](const LumpRef& lump) {
        if (!marked(lump.get()))
            kept.append(lump->name(), lump);
    });
    *sprites.lumps = std::move(kept);
    markedSprites_.clear();
}

void NamespaceList::indexSprite(const LumpRef& lump, const Lump* replacing) {
    uint64_t frames[2];
    const int count = spriteFrameKeys(lump->name(), frames);
    uint64_t place = nextSpritePlace_++;
    // One that replaces a lump of its own name in place covers the same frames.
    if (replacing && count > 0)
        for (const IndexedSprite& earlier : spritesByFrame_[frames[0]])
            if (earlier.lump.get() == replacing)
                place = earlier.place;
    for (int f = 0; f < count; ++f)
        spritesByFrame_[frames[f]].push_back({lump, place});
}

void NamespaceList::fileMember(Namespace& ns, const LumpRef& lump) {
    const bool sprites = spriteFrames_ && ns.name == "SS";
    const LumpMap::Position held = ns.lumps->find(lump->key());
    // A sprite taken out for a frame is gone, though still in the map until the end of
    // the input: the lump comes at the end, as after any lump taken out.
    if (held == LumpMap::none || (sprites && marked(ns.lumps->at(held).get()))) {
        ns.lumps->append(lump->key(), lump);
        if (sprites)
            indexSprite(lump, nullptr);
    } else if (LumpRef& current = ns.lumps->at(held); differs(*current, *lump)) {
        console_.warn("Overwriting %s:%s", {ns.name, lump->name()});
        dropped(*current, DropReason::replaced, lump.get());
        if (sprites)
            indexSprite(lump, current.get());
        current = lump; // in place: the entry keeps its position
    } else {
        dropped(*lump, DropReason::identical, current.get());
    }
    lump->setUsed(true);
}

void NamespaceList::fileLoose(const LumpRef& lump) {
    if (lump->used())
        return; // claimed by another list
    const LumpMap::Position held = loose_.find(lump->key());
    if (held == LumpMap::none) {
        loose_.append(lump->key(), lump);
    } else if (LumpRef& current = loose_.at(held); differs(*current, *lump)) {
        console_.warn("Overwriting loose lump %s", {lump->name()});
        dropped(*current, DropReason::replaced, lump.get());
        current = lump; // in place: the entry keeps its position
    } else {
        dropped(*lump, DropReason::identical, current.get());
    }
}

bool NamespaceList::differs(const Lump& current, const Lump& lump) { return !sameData_(current, lump); }

void NamespaceList::sortNamespaces() {
    namespaces_.forEach([](Namespace& ns) { ns.lumps->sortByKey(); });
}

void NamespaceList::writeLoose(WAD& output) const {
    loose_.forEach([&](const LumpRef& lump) { output.addLump(lump); });
}

void NamespaceList::writeNamespaces(
    WAD& output, const std::function<void(const std::string& ns, Directory::Position first)>& written) const {
    namespaces_.forEach([&](const Namespace& ns) {
        if (ns.lumps->length() == 0)
            return;
        output.addLump(startMarkerName(ns.name));
        const Directory::Position first = output.lumps().length();
        ns.lumps->forEach([&](const LumpRef& lump) { output.addLump(lump); });
        if (written)
            written(ns.name, first);
        output.addLump(endMarkerName(ns.name));
    });
}

} // namespace torvanel
