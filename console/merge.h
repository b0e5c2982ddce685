// The state of one merge run: the content lists, the inputs their entries refer to
// (which therefore live until the output is saved), the IWAD the output is meant for,
// the assembled output with the part of it each entry belongs to, and what the output
// checks found. The run's phases (mergerun.cpp, assembly.cpp) each take it in turn.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "animatedlist.h"
#include "dehacked.h"
#include "files.h"
#include "maplist.h"
#include "mergerecord.h"
#include "namespacelist.h"
#include "outputchecks.h"
#include "report.h"
#include "textlist.h"
#include "texturelist.h"
#include "umapinfo.h"
#include "wad.h"

namespace torvanel {

// The content lists of one run and the inputs their entries refer to, which therefore
// live until the output is saved.
struct Merge {
    Merge(Console& console, bool keepRecord)
        : maps(console), namespaces(console), animated(console), text(console), umapinfo(console),
          dehacked(console) {
        if (keepRecord) {
            maps.setRecord(&record);
            namespaces.setRecord(&record);
        }
    }

    MapList maps;
    TextureList textures;
    NamespaceList namespaces;
    AnimatedList animated;
    TextList text;
    UmapinfoList umapinfo;
    DehackedList dehacked;
    MergeRecord record;
    // The IWAD the output is meant for (--iwad), and the textures it defines.
    std::unique_ptr<WAD> iwad;
    TextureList iwadTextures;
    // Every input in order, the unread ones (no WAD) with the reason.
    std::vector<ReportInput> inputs;
    std::vector<std::unique_ptr<WAD>> wads;
    // Maps the inputs' pages ahead of the lists' reads; after `wads`, so that it stops
    // before their mappings go.
    PagePrefetcher prefetcher;
    WAD output{WADType::pwad};
    std::vector<ReportPart> parts; // the part of the output each entry belongs to
    std::vector<CheckFinding> findings;
    // What following the renamed maps found in their inputs' definitions.
    std::vector<CheckFinding> mapReferences;
    std::set<std::string> musicGiven, skyGiven;
};

// Whether the output carries TEXTURE1 and PNAMES: when an input brought textures (the
// IWAD's own are not written again for their own sake).
inline bool carriesTextures(const Merge& merge) {
    return merge.textures.textures().length() > 0 && (!merge.iwad || !merge.textures.sources().empty());
}

} // namespace torvanel
