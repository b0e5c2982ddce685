/*
 * Splits UMAPINFO text into map entries and merges those of the inputs into one lump. readUmapinfo
 * drives a Scanner that deals only in tokens and line numbers; entries are then cut from the text
 * by position, so their wording passes through unchanged. UmapinfoList keys them by upper-cased
 * map name and keeps the lumps they came from in sources_, whose count decides whether
 * writeUmapinfo passes a lump on or joins the entries. limitBytes belongs before the first addWad,
 * and writeUmapinfo after the last.
 */
#include "umapinfo.h"

#include <cctype>
#include <memory>

#include "format.h"
#include "textlist.h"
#include "util.h"

namespace torvanel {

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Walks the text token by token; comments and strings are skipped whole, so that a
// brace inside them counts for nothing.
class Scanner {
public:
    // Both strings are held by reference, so they must outlive the scanner.
    Scanner(const std::string& text, const std::string& source) : text_(text), source_(source) {}

    // Moves past blanks and comments; false at the end of the text.
    bool skipSpace() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at_;
            } else if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else if (text_.compare(at_, 2, "/*") == 0) {
                const size_t opened = line_;
                at_ += 2;
                while (at_ < text_.size() && text_.compare(at_, 2, "*/") != 0)
                    step();
                if (at_ >= text_.size())
                    fail("a comment opened on line %s is never closed", opened);
                at_ += 2;
            } else {
                return true;
            }
        }
        return false;
    }

    // A word, a quoted string or one other character.
    std::string token() {
        // Call this only right after skipSpace returned true: the character at at_ is read without
        // a check for the end.
        const size_t from = at_;
        const char c = text_[at_];
        if (c == '"') {
            const size_t opened = line_;
            ++at_;
            while (at_ < text_.size() && text_[at_] != '"') {
                // The character after a backslash is consumed by step below, so \" does not end
                // the string and an escaped line break is still counted.
                if (text_[at_] == '\\' && at_ + 1 < text_.size())
                    ++at_;
                step();
            }
            if (at_ >= text_.size())
                fail("a string opened on line %s is never closed", opened);
            ++at_;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            while (at_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
                ++at_;
        } else {
            ++at_;
        }
        // A string keeps its quotes, so a quoted "{" or "}" never compares equal to a bare brace
        // in readUmapinfo.
        return text_.substr(from, at_ - from);
    }

    size_t at() const { return at_; }
    size_t line() const { return line_; }

    [[noreturn]] void fail(const char* what, size_t line) const {
        throw UmapinfoError(format("UMAPINFO of %s, line %s: %s",
                                   {source_, std::to_string(line_), format(what, {std::to_string(line)})}));
    }

private:
    void step() {
        if (text_[at_] == '\n')
            ++line_;
        ++at_;
    }

    const std::string& text_;
    const std::string& source_;
    size_t at_ = 0;
    size_t line_ = 1;
};

} // namespace

std::vector<UmapinfoEntry> readUmapinfo(const std::string& text, const std::string& source) {
    std::vector<UmapinfoEntry> entries;
    Scanner scan(text, source);
    size_t entryStart = 0;
    while (scan.skipSpace()) {
        const size_t line = scan.line();
        const size_t bodyStart = scan.at();
        if (upper(scan.token()) != "MAP")
            scan.fail("expected an entry (MAP name { ... }); it starts on line %s", line);
        if (!scan.skipSpace())
            scan.fail("the entry of line %s has no map name", line);
        const std::string map = scan.token();
        // A quoted name or a brace is refused here, as its first character is neither alphanumeric
        // nor an underscore.
        if (map.empty() || !(std::isalnum(static_cast<unsigned char>(map[0])) || map[0] == '_'))
            scan.fail("the entry of line %s has no map name", line);
        if (!scan.skipSpace() || scan.token() != "{")
            scan.fail("the entry of line %s has no \"{\" after its map name", line);
        int depth = 1;
        while (depth > 0) {
            if (!scan.skipSpace())
                scan.fail("the entry that starts on line %s is never closed", line);
            const std::string token = scan.token();
            // Nested blocks are followed down and up: "{ a { b } }" takes depth from 1 to 2, 1 and
            // 0, and only the last brace ends the entry.
            depth += token == "{" ? 1 : token == "}" ? -1 : 0;
        }
        // Blanks between entries belong to neither; comments before one go with it.
        const size_t from = text.find_first_not_of(" \t\r\n", entryStart);
        entries.push_back({map, text.substr(bodyStart, scan.at() - bodyStart), text.substr(from, scan.at() - from)});
        // The next entry's text is searched from here, and so is what trails the last one: after
        // "MAP MAP01 { }" this is 13, and a following line "// end" is appended together with the
        // line break before it.
        entryStart = scan.at();
    }
    // Comments after the last entry stay with it.
    if (!entries.empty() && text.find_first_not_of(" \t\r\n", entryStart) != std::string::npos)
        entries.back().text += text.substr(entryStart, text.find_last_not_of(" \t\r\n") + 1 - entryStart);
    return entries;
}

// The limit must not drop below what was already read: addWad subtracts read_ from it, and the
// unsigned result would wrap.
void UmapinfoList::limitBytes(uint64_t inputBytes) { limit_ = joinLimit(inputBytes); }

void UmapinfoList::addWad(WAD& wad) {
    // Walked by name: only the UMAPINFO lumps are made into lump objects.
    std::vector<LumpRef> taken;
    const Directory& lumps = wad.lumps();
    for (Directory::Position i = 0; i < lumps.length(); ++i)
        if (lumps.nameAt(i) == LumpName("UMAPINFO"))
            if (LumpRef lump = lumps.at(i); !lump->used())
                taken.push_back(std::move(lump));
    for (const LumpRef& lump : taken) {
        // Compared by subtraction because read_ + size could overflow while limit_ is still
        // UINT64_MAX; read_ never passes limit_, so the difference cannot wrap.
        if (lump->size() > limit_ - read_)
            throw UmapinfoError(format("The UMAPINFO lumps of the inputs would hold more than %s bytes: 64 times the "
                                       "inputs' total size, plus 64 MiB",
                                       {std::to_string(limit_)}));
        read_ += lump->size();
        const ByteView data = lump->data();
        const std::string where = printable(lump->source() ? lump->source()->path() : std::string("an input"));
        // The whole lump is parsed before its first entry is merged, so a malformed one adds
        // nothing to entries_ and is not marked used.
        for (UmapinfoEntry& entry : readUmapinfo(std::string(data.begin(), data.end()), where)) {
            const std::string key = upper(entry.map);
            if (!entries_.contains(key)) {
                entries_.append(key, std::move(entry));
            } else if (entries_.get(key).body != entry.body) {
                console_.warn("Overwriting UMAPINFO entry %s", {printable(entry.map)});
                entries_.set(key, std::move(entry));
            }
        }
        lump->setUsed(true);
        sources_.push_back(lump);
    }
}

void UmapinfoList::writeUmapinfo(WAD& output) const {
    if (sources_.empty())
        return;
    // This counts lumps, not inputs: two UMAPINFO lumps in one WAD are already merged.
    if (sources_.size() == 1) {
        output.addLump(sources_.front());
        return;
    }
    std::string text;
    // Entries are parted by a blank line, and dropping the final newline leaves one at the end: A
    // and B become "A\n\nB\n".
    entries_.forEach([&](const UmapinfoEntry& entry) { text += entry.text + "\n\n"; });
    if (!text.empty())
        text.pop_back();
    // Sources that held only blanks or comments have no entries, and the lump is then written with
    // no bytes.
    LumpRef lump = output.addLump(std::make_shared<Lump>("UMAPINFO", Bytes(text.begin(), text.end())));
    for (const LumpRef& source : sources_)
        lump->addOrigin(*source);
}

std::vector<std::string> UmapinfoList::maps() const { return entries_.keys(); }

} // namespace torvanel
