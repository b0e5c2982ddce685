#include "namespacelist.h"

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

std::string startMarkerName(const std::string& ns) { return ns == "SS" ? "SS_START" : ns == "FF" ? "FF_START" : ns + "_START"; }

std::string endMarkerName(const std::string& ns) { return ns == "SS" ? "S_END" : ns == "FF" ? "F_END" : ns + "_END"; }

void NamespaceList::addWad(WAD& wad) {
    Namespace* open = nullptr; // a namespace left open never runs on into the next input
    std::unordered_set<std::string> replacedFrames; // by this input
    wad.lumps().forEach([&](LumpRef& lump) {
        const std::string& name = lump->name();
        bool empty = lump->size() == 0;
        if (!open) {
            if (empty) {
                size_t at = name.find("_START");
                if (at == std::string::npos || at == 0) {
                    // An empty lump outside any namespace goes nowhere.
                    if (!lump->used())
                        dropped(*lump, "empty-outside-namespace");
                    return;
                }
                std::string ns = normalizeNamespace(name.substr(0, at));
                if (!namespaces_.contains(ns))
                    namespaces_.append(ns, Namespace{ns, std::make_shared<LumpMap>()});
                open = &namespaces_.get(ns);
                lump->setUsed(true);
                dropped(*lump, "input-marker"); // the output writes its own markers
            } else {
                fileLoose(lump);
            }
            return;
        }
        size_t end = empty ? name.find("_END") : std::string::npos;
        if (end != std::string::npos && end > 0) {
            // Any end marker closes whatever is open: markers do not nest.
            lump->setUsed(true);
            dropped(*lump, "input-marker");
            open = nullptr;
            return;
        }
        if (spriteFrames_ && open->name == "SS")
            replaceSpriteFrames(*open, lump, replacedFrames);
        fileMember(*open, lump);
    });
}

void NamespaceList::replaceSpriteFrames(Namespace& sprites, const LumpRef& lump,
                                        std::unordered_set<std::string>& replaced) {
    for (const SpriteRotation& covered : spriteRotations(lump->name())) {
        if (!replaced.insert(covered.frame).second)
            continue;
        LumpMap kept;
        bool any = false;
        sprites.lumps->forEach([&](const LumpRef& earlier) {
            bool sameFrame = false;
            for (const SpriteRotation& other : spriteRotations(earlier->name()))
                sameFrame = sameFrame || other.frame == covered.frame;
            if (sameFrame && earlier->source() != lump->source()) {
                any = true;
                dropped(*earlier, "replaced-frame", lump.get());
            } else {
                kept.append(earlier->name(), earlier);
            }
        });
        if (any) {
            console_.warn("Replacing sprite frame %s from %s",
                          {covered.frame, lump->source() ? lump->source()->path() : std::string()});
            *sprites.lumps = std::move(kept);
        }
    }
}

void NamespaceList::fileMember(Namespace& ns, const LumpRef& lump) {
    const LumpMap::Position held = ns.lumps->find(lump->key());
    if (held == LumpMap::none) {
        ns.lumps->append(lump->key(), lump);
    } else if (LumpRef& current = ns.lumps->at(held); differs(*current, *lump)) {
        console_.warn("Overwriting %s:%s", {ns.name, lump->name()});
        dropped(*current, "replaced", lump.get());
        current = lump; // in place: the entry keeps its position
    } else {
        dropped(*lump, "identical", current.get());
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
        dropped(*current, "replaced", lump.get());
        current = lump; // in place: the entry keeps its position
    } else {
        dropped(*lump, "identical", current.get());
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
