/*
 * Builds the merge report as one string, appended to from front to back, and supplies the string
 * escaping it uses. The report function first maps each input's file to its index, so that a
 * lump's origin can be written as an input number and a position. Writing the output's entries
 * also collects the origins they were made of. The dropped lumps are then filtered against that
 * set, so the entries have to be written before them.
 */
#include "report.h"

#include <cstdio>
#include <set>
#include <unordered_map>

namespace torvanel {

namespace {

struct Indexes {
    // Keyed by the address of the file object, not by path. An input that was not read gets no key
    // but still takes up its index: if the second of three is unread, the third stays 2, which
    // matches its place in the "inputs" list.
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
    // The braces are added here and not in fields(), because a dropped entry puts the same two
    // members into a larger object of its own.
    std::string origin(const LumpOrigin& origin) const { return "{" + fields(origin) + "}"; }
};

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when there is none
// there: no overlong form, no surrogate, nothing above U+10FFFF.
size_t utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    // C0 and C1 are left out because they could only start overlong forms, and 80 to BF because
    // they only continue a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong form, so E0 needs A0 or more next; ED A0 80 would be the
        // surrogate U+D800, so ED stops at 9F.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so that a sequence cut off by the end of the text is rejected
    // before its missing bytes are read. `at` must lie inside the text, or the subtraction would
    // wrap.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t length = c >= 0x80 ? utf8Length(text, i) : 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Six characters and the terminating null need 7 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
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
        // Parts are matched to entries by position alone, so both lists must have the same length
        // and order.
        const ReportPart& part = content.parts[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + jsonString(lump->name()) + ", \"size\": " + std::to_string(lump->size()) +
               ", \"section\": " + jsonString(nameOf(part.section));
        if (part.section == Section::map || part.section == Section::ns)
            out += ", " + jsonString(nameOf(part.section)) + ": " + jsonString(part.group);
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
            // The test against `reached` needs the finished set from the loop above. Inserting
            // into `told` fails for a lump already listed, which keeps the first of its reasons.
            if (reached.contains(key) || !told.insert(key).second)
                continue;
            out += first ? "\n  " : ",\n  ";
            first = false;
            out += "{" + indexes.fields(drop.lump) + ", \"name\": " + jsonString(drop.name) +
                   ", \"reason\": " + jsonString(nameOf(drop.reason));
            if (drop.by.file)
                out += ", \"by\": " + indexes.origin(drop.by);
            out += "}";
        }
    }
    out += "],\n \"checks\": [";
    for (size_t i = 0; i < content.checks.size(); ++i) {
        const CheckFinding& check = content.checks[i];
        out += i ? ",\n  " : "\n  ";
        out += "{\"kind\": " + jsonString(nameOf(check.kind)) + ", \"message\": " + jsonString(check.message) +
               ", \"lumps\": [";
        for (size_t k = 0; k < check.lumps.size(); ++k)
            out += (k ? ", " : "") + indexes.origin(check.lumps[k]);
        out += "], \"remedy\": " + (check.remedy.empty() ? std::string("null") : jsonString(check.remedy)) + "}";
    }
    out += "]}\n";
    return out;
}

} // namespace torvanel
