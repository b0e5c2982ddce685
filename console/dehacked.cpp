#include "dehacked.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "format.h"
#include "textlist.h"

namespace torvanel {

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trim(const std::string& text) {
    const size_t from = text.find_first_not_of(" \t\r");
    if (from == std::string::npos)
        return {};
    return text.substr(from, text.find_last_not_of(" \t\r") + 1 - from);
}

// Words of a line, split at blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> all;
    size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string::npos) {
        const size_t end = line.find_first_of(" \t\r", at);
        all.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return all;
}

bool isNumber(const std::string& word) {
    return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

const char* const kNumberedSections[] = {"thing", "frame", "pointer", "sound", "ammo",
                                         "weapon", "sprite", "cheat", "misc"};
const char* const kBexSections[] = {"[codeptr]", "[strings]", "[pars]", "[sounds]",
                                    "[sprites]", "[music]", "[helper]"};

} // namespace

std::vector<DehackedField> readDehacked(const std::string& text) {
    std::vector<DehackedField> fields;
    std::string section; // empty: none that sets fields
    size_t at = 0;
    auto nextLine = [&] {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        return line;
    };
    while (at < text.size()) {
        const std::string line = trim(nextLine());
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> parts = words(line);
        const std::string first = lower(parts[0]);

        // Text OLDLENGTH NEWLENGTH: the two texts follow as raw bytes, newlines included.
        if (first == "text" && parts.size() >= 3 && isNumber(parts[1]) && isNumber(parts[2])) {
            const size_t oldLength = std::stoul(parts[1].substr(0, 9));
            const size_t newLength = std::stoul(parts[2].substr(0, 9));
            const std::string old = text.substr(at, oldLength);
            at = std::min(text.size(), at + oldLength);
            const std::string replaced = text.substr(at, newLength);
            at = std::min(text.size(), at + newLength);
            fields.push_back({"Text", old, replaced});
            section.clear();
            continue;
        }
        // A header has no "=": "FRAME 12 = Look" of [CODEPTR] sets a field.
        const bool assigns = line.find('=') != std::string::npos;
        bool header = false;
        for (const char* name : kNumberedSections)
            if (!assigns && first == name && (parts.size() == 1 || isNumber(parts[1]) || first == "misc")) {
                section = parts[0] + (parts.size() > 1 && isNumber(parts[1]) ? " " + parts[1] : "");
                header = true;
            }
        for (const char* name : kBexSections)
            if (first == name) {
                section = parts[0];
                header = true;
            }
        if (header)
            continue;

        const size_t equals = line.find('=');
        const bool parsLine = lower(section) == "[pars]" && first == "par";
        if (section.empty() || (equals == std::string::npos && !parsLine)) {
            // The signature, "Doom version = ...", INCLUDE and what is not understood.
            if (equals == std::string::npos)
                section.clear();
            continue;
        }
        if (parsLine) {
            // par EPISODE MAP SECONDS, or par MAP SECONDS
            std::vector<std::string> where(parts.begin() + 1, parts.end() - (parts.size() > 2 ? 1 : 0));
            std::string key = "par";
            for (const std::string& word : where)
                key += " " + word;
            fields.push_back({section, key, parts.size() > 2 ? parts.back() : std::string()});
            continue;
        }
        std::string value = trim(line.substr(equals + 1));
        // A BEX string goes on over the lines that end in a backslash.
        while (lower(section) == "[strings]" && !value.empty() && value.back() == '\\' && at < text.size()) {
            value.pop_back();
            value += trim(nextLine());
        }
        fields.push_back({section, trim(line.substr(0, equals)), value});
    }
    return fields;
}

void DehackedList::limitBytes(uint64_t inputBytes) { limit_ = std::min<uint64_t>(joinLimit(inputBytes), maxTextBytes); }

void DehackedList::addWad(WAD& wad, bool merge) {
    merged_ = merge;
    // Walked by name: only the DEHACKED lumps are made into lump objects.
    const Directory& lumps = wad.lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        if (lumps.nameAt(i) != LumpName("DEHACKED"))
            continue;
        const LumpRef lump = lumps.at(i);
        if (lump->used())
            continue;
        // Two bytes more than the lump: the newline and blank line that may follow it.
        if (merge && lump->size() + 2 > limit_ - taken_)
            throw DehackedError(format("The DEHACKED lumps of the inputs would hold more than %s bytes: 64 times the "
                                       "inputs' total size, plus 64 MiB, and no more than a WAD can hold",
                                       {std::to_string(limit_)}));
        taken_ += lump->size() + 2;
        if (merge) {
            if (!lumps_.empty())
                console_.notice("Merging DEHACKED of %s", {lump->source() ? lump->source()->path() : "an input"});
            lump->setUsed(true);
        }
        lumps_.push_back(lump);
    }
}

void DehackedList::writeDehacked(WAD& output) const {
    if (!merged_ || lumps_.empty())
        return;
    if (lumps_.size() == 1) {
        output.addLump(lumps_.front());
        return;
    }
    // Each patch ends its last line and is parted from the next by a blank line, so that
    // no section, value or text of one runs on into the next patch's first line.
    Bytes joined;
    for (const LumpRef& lump : lumps_) {
        const ByteView data = lump->data();
        joined.insert(joined.end(), data.begin(), data.end());
        if (!data.empty() && data[data.size() - 1] != '\n')
            joined.push_back('\n');
        joined.push_back('\n');
    }
    LumpRef lump = output.addLump(std::make_shared<Lump>("DEHACKED", std::move(joined)));
    for (const LumpRef& source : lumps_)
        lump->addOrigin(*source);
}

std::vector<DehackedConflict> DehackedList::conflicts() const {
    // By section and field, compared without regard to case as the ports read them; per
    // input only its last value counts.
    std::map<std::pair<std::string, std::string>, size_t> index;
    std::vector<DehackedConflict> all;
    for (const LumpRef& lump : lumps_) {
        const ByteView data = lump->data();
        for (const DehackedField& field : readDehacked(std::string(data.begin(), data.end()))) {
            const auto key = std::pair{lower(field.section), lower(field.field)};
            auto [it, added] = index.emplace(key, all.size());
            if (added)
                all.push_back({field.section, field.field, {}});
            auto& values = all[it->second].values;
            const bool sameInput = !values.empty() && values.back().first->source() == lump->source();
            if (sameInput)
                values.back().second = field.value;
            else
                values.emplace_back(lump, field.value);
        }
    }
    std::vector<DehackedConflict> differing;
    for (DehackedConflict& conflict : all) {
        bool differs = false;
        for (const auto& [lump, value] : conflict.values)
            differs = differs || value != conflict.values.front().second;
        if (differs)
            differing.push_back(std::move(conflict));
    }
    return differing;
}

} // namespace torvanel
