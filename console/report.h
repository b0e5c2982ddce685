// The merge report: a JSON file that accounts for every lump of every input. Each input
// is listed with its lump count and whether it was read; each entry of the output's
// directory with its name, size, section and the input lumps it was made of ("from");
// and each input lump that reached no output entry with the reason ("dropped"). Every
// lump of a read input is in some "from" or in exactly one "dropped" entry.
//
//   {"version": 1, "output": "merged.wad", "written": true, "dryRun": false,
//    "inputs": [{"path": "a.wad", "lumps": 3, "read": true}],
//    "lumps": [{"name": "FLAT1", "size": 4096, "section": "namespace", "namespace": "FF",
//               "from": [{"input": 0, "position": 1}]}],
//    (an entry of a renamed map also has "renamed": "MAP17", its "map" being the input's name)
//    "dropped": [{"input": 0, "position": 2, "name": "FLAT1", "reason": "replaced",
//                 "by": {"input": 1, "position": 0}}],
//    "checks": [{"kind": "sprite-frame", "message": "...", "lumps": [{"input": 0, "position": 4}],
//                "remedy": "Merge with --sprite-frames=true: ..."}]}
//
// Names and paths are JSON strings; a byte below 32, 127 and every byte above it is written as
// \u00XX, so that a name comes back byte for byte (as Latin-1).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mergerecord.h"
#include "reportterms.h"
#include "wad.h"

namespace torvanel {

struct ReportInput {
    std::string path;
    const WAD* wad = nullptr; // null when it could not be read
    std::string message;      // why not
};

struct ReportContent {
    std::string output;
    bool written = false;
    bool dryRun = false;
    std::vector<ReportInput> inputs;
    const WAD* merged = nullptr;
    std::vector<ReportPart> parts; // one per entry of `merged`
    const MergeRecord* record = nullptr;
    std::vector<CheckFinding> checks; // what the output checks found
};

// The string as a JSON string literal, quotes included. Names and paths are bytes:
// what is valid UTF-8 is written as it is, so a reader gets the very characters; a
// byte that is not part of a valid sequence, and every control byte (below 32, 127),
// is written as "\u00XX" with the byte's value.
std::string jsonString(std::string_view text);

std::string reportJson(const ReportContent& content);

} // namespace torvanel
