#include "report.h"

#include <cstdio>
#include <set>
#include <unordered_map>

namespace torvanel {

namespace {

struct Indexes {
    std::unordered_map<const InputFile*, size_t> byFile;

    explicit Indexes(const std::vector<ReportInput>& inputs) {
        for (size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].wad && inputs[i].wad->file())
                byFile.emplace(inputs[i].wad->file(), i);
    }
    // "input": 1, "position": 3 (the input is null for a file that is no input).
    std::string fields(const LumpOrigin& origin) const {
        auto it = byFile.find(origin.file);
        return "\"input\": " + (it == byFile.end() ? std::string("null") : std::to_string(it->second)) +
               ", \"position\": " + std::to_string(origin.position);
    }
    std::string origin(const LumpOrigin& origin) const { return "{" + fields(origin) + "}"; }
};

} // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c >= 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string reportJson(const ReportContent& content) {
    const Indexes indexes(content.inputs);
    std::string out = "{\"version\": 1, \"output\": " + jsonString(content.output) +
                      ", \"written\": " + (content.written ? "true" : "false") +
                      ", \"dryRun\": " + (content.dryRun ? "true" : "false") + ",\n \"inputs\": [";
    for (size_t i = 0; i < content.inputs.size(); ++i) {
        const ReportInput& input = content.inputs[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"path\": " + jsonString(input.path) +
               ", \"lumps\": " + std::to_string(input.wad ? input.wad->lumps().length() : 0) +
               ", \"read\": " + (input.wad ? "true" : "false");
        if (!input.wad)
            out += ", \"message\": " + jsonString(input.message);
        out += "}";
    }

    // What reached the output; a lump counts as reaching it through any entry.
    std::set<std::pair<const InputFile*, uint32_t>> reached;
    out += "],\n \"lumps\": [";
    const Directory& lumps = content.merged->lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const LumpRef lump = lumps.at(i);
        const ReportPart& part = content.parts[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + jsonString(lump->name()) + ", \"size\": " + std::to_string(lump->size()) +
               ", \"section\": " + jsonString(part.section);
        if (part.section == "map" || part.section == "namespace")
            out += ", " + jsonString(part.section) + ": " + jsonString(part.group);
        if (!part.renamed.empty())
            out += ", \"renamed\": " + jsonString(part.renamed);
        out += ", \"from\": [";
        const std::vector<LumpOrigin> origins = lump->origins();
        for (size_t k = 0; k < origins.size(); ++k) {
            out += (k ? ", " : "") + indexes.origin(origins[k]);
            reached.emplace(origins[k].file, origins[k].position);
        }
        out += "]}";
    }

    // Each lump that reached nothing, once, with the first reason noted for it: a lump
    // replaced in one list may still have reached the output through another.
    out += "],\n \"dropped\": [";
    bool first = true;
    if (content.record) {
        std::set<std::pair<const InputFile*, uint32_t>> told;
        for (const Drop& drop : content.record->drops()) {
            auto key = std::make_pair(drop.lump.file, drop.lump.position);
            if (reached.contains(key) || !told.insert(key).second)
                continue;
            out += first ? "\n  " : ",\n  ";
            first = false;
            out += "{" + indexes.fields(drop.lump) + ", \"name\": " + jsonString(drop.name) +
                   ", \"reason\": " + jsonString(drop.reason);
            if (drop.by.file)
                out += ", \"by\": " + indexes.origin(drop.by);
            out += "}";
        }
    }
    out += "],\n \"checks\": [";
    for (size_t i = 0; i < content.checks.size(); ++i) {
        const ReportContent::Check& check = content.checks[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"kind\": " + jsonString(check.kind) + ", \"message\": " + jsonString(check.message) +
               ", \"lumps\": [";
        for (size_t k = 0; k < check.lumps.size(); ++k)
            out += (k ? ", " : "") + indexes.origin(check.lumps[k]);
        out += "], \"remedy\": " + (check.remedy.empty() ? std::string("null") : jsonString(check.remedy)) + "}";
    }
    out += "]}\n";
    return out;
}

} // namespace torvanel
