// The WAD file format and the console program's in-memory model of one WAD file.
//
// A WAD is a 12-byte header ("IWAD" or "PWAD", lump count, directory offset), the lump
// data, and a directory of 16-byte entries (offset, size, 8-byte name). `WAD(path)`
// checks the whole file at once: afterwards every lump's data can be had without
// reading the file again, so the output of a merge may be one of its inputs. `save`
// lays out and encodes header, data and directory and hands them to the output file,
// which puts them in place only when complete (files.h), so a failed write never
// destroys an existing file.
//
// Lumps are shared by reference (LumpRef) between the input WAD that read them, the
// content lists and the output WAD; nothing copies lump data. An input's bytes are
// mapped into memory where the system allows it, and its lumps are views into them.
// An input's directory stays in the file's bytes: a lump object is made for an entry
// only when something asks for it, and kept once a list takes it, so a directory of
// millions of entries that nothing takes costs little more than its own bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bytestream.h"
#include "files.h"
#include "lumpname.h"
#include "orderedaa.h"

namespace torvanel {

enum class WADType : uint8_t { iwad = 0, pwad = 1 };

constexpr size_t kLumpNameWidth = 8;

// An entry of an input's directory: the input file and the entry's position in it. A
// lump the merge made has no file.
struct LumpOrigin {
    const InputFile* file = nullptr;
    uint32_t position = 0;
    bool operator==(const LumpOrigin&) const = default;
};

struct LumpOriginHash {
    size_t operator()(const LumpOrigin& o) const {
        return std::hash<const void*>()(o.file) * 31 + o.position;
    }
};

class Lump {
public:
    // A marker: no data. A name wider than its 8-byte field cannot be written, so it is
    // refused here, where every name enters (std::invalid_argument).
    explicit Lump(std::string name);
    // A lump that holds its own data (one that a content list builds).
    Lump(std::string name, Bytes data);
    // A lump read from a file, entry `position` of its directory. Its data is `data`, a
    // view into the file's bytes, which `file` keeps alive for as long as the lump lives;
    // or, where the entry runs past the end of the file, `copy`, the bytes it has there
    // followed by zeros.
    Lump(std::string name, std::shared_ptr<const InputFile> file, ByteView data, int32_t offset, uint32_t position);
    Lump(std::string name, std::shared_ptr<const InputFile> file, Bytes copy, int32_t offset, uint32_t position);
    // The same entry of the same input with other data: a definition rewritten before it
    // is merged. It still stands for that input lump.
    Lump(const Lump& entry, Bytes data);

    const std::string& name() const { return name_; }
    LumpName key() const { return key_; }
    ByteView data() const { return viewsFile_ ? view_ : ByteView(own_); }
    uint32_t size() const { return static_cast<uint32_t>(data().size()); }
    int32_t offset() const { return offset_; }
    void setOffset(int32_t offset) { offset_ = offset; }
    bool used() const { return used_; }
    void setUsed(bool used) { used_ = used; }

    // The input the lump was read from, or null for a lump the merge made.
    const InputFile* source() const { return file_.get(); }
    // Its entry in that input's directory.
    uint32_t position() const { return position_; }
    // Whether the data is a view into the source's bytes (and can be copied from file
    // to file).
    bool viewsFile() const { return viewsFile_; }

    // The input lumps this one stands for: itself, when read from an input; for a lump
    // the merge built (a joined text lump, TEXTURE1, PNAMES, a map's marker), the input
    // lumps it was made of, as its maker noted them with `addOrigin`.
    std::vector<LumpOrigin> origins() const;
    void addOrigin(const Lump& from);

    bool dataEquals(const Lump& other) const { return data() == other.data(); }

private:
    int32_t offset_ = 0;
    uint32_t position_ = 0;
    bool used_ = false;
    bool viewsFile_ = false;
    std::string name_;
    LumpName key_;
    std::shared_ptr<const InputFile> file_;
    ByteView view_;
    Bytes own_;
    std::vector<LumpOrigin> madeFrom_;
    // The same origins as a set, once there are many: a TEXTURE1 made of thousands of
    // inputs' lumps adds each in constant time.
    std::unique_ptr<NameIndex<LumpOrigin, LumpOriginHash>> madeFromSet_;
};

using LumpRef = std::shared_ptr<Lump>;
// The lists' own maps of lumps by name (namespaces, loose lumps).
using LumpMap = OrderedAA<LumpName, LumpRef>;

// The directory of one WAD, in directory order, duplicates included. A look-up by name
// finds the last lump of that name; walks and positional access see every entry.
// Walks re-read the length before every visit; a visitor takes (LumpRef&) or
// (LumpRef&, Position) and returns void or an int stop code, as OrderedAA's do.
// A file entry's lump object lives on after a visit only when something holds its
// LumpRef or it was marked used: keep the LumpRef, never a plain pointer or reference
// to the lump, of a lump you mean to come back to.
class Directory {
public:
    using Position = uint32_t;

    Position length() const { return fileCount_ + static_cast<Position>(appended_.size()); }
    LumpRef at(Position position) const;
    // The same lump as `at`, without a reference of one's own: for walks that only read.
    const Lump& lump(Position position) const;
    // The name of the entry at a position, read from the directory's bytes: a walk that
    // looks for names makes lump objects only for the entries it takes.
    LumpName nameAt(Position position) const;
    // The bytes of a file entry as they lie in the file, read from the directory's bytes
    // without a lump object; empty for an entry past the file's end or not from the file.
    ByteView bytesAt(Position position) const;
    bool contains(LumpName name) const { return lastByName_.contains(name); }
    LumpRef get(LumpName name) const { return at(lastByName_.find(name)); }
    LumpRef get(LumpName name, LumpRef fallback) const;

    template <typename Visitor>
    int forEach(Visitor&& visitor) const {
        return walk([&](LumpRef& lump, Position) { return visitor(lump); });
    }
    template <typename Visitor>
    int forEachAt(Visitor&& visitor) const {
        return walk(visitor);
    }

    void append(LumpRef lump);
    // Puts `lump`, of the same name, in the place of the entry at `position`.
    void replace(Position position, LumpRef lump);

private:
    friend class WAD;

    // A lump object for a file entry, made afresh unless one is kept.
    LumpRef lumpAt(Position position) const;
    // Keeps the lump object of a file entry once something holds on to it or has marked
    // it used, so that every later visit sees that same object.
    void keepIfTaken(Position position, const LumpRef& lump) const;

    template <typename Visitor>
    int walk(Visitor&& visitor) const {
        for (Position pos = 0; pos < length(); ++pos) {
            LumpRef lump = lumpAt(pos);
            int code = 0;
            if constexpr (std::is_void_v<std::invoke_result_t<Visitor&, LumpRef&, Position>>)
                visitor(lump, pos);
            else
                code = visitor(lump, pos);
            keepIfTaken(pos, lump);
            if (code)
                return code;
        }
        return 0;
    }

    std::shared_ptr<const InputFile> file_;
    ByteView entries_;    // the file's directory entries, 16 bytes each
    Bytes entriesTail_;   // a directory that runs past the end of the file, with zeros
    Position fileCount_ = 0;
    mutable std::vector<LumpRef> kept_; // per file entry: its lump object, once taken
    std::vector<LumpRef> appended_;
    NameIndex<LumpName> lastByName_;
};

class WAD {
public:
    explicit WAD(WADType type) : type_(type) {}
    // Reads and checks the file; throws WadError with a message naming the path. A file
    // that changed while it was being read throws InputChangedError instead, since what
    // was read of it says nothing about the file.
    explicit WAD(const std::string& path);

    WADType type() const { return type_; }
    int32_t lumpCount() const { return lumpCount_; }
    int32_t directoryOffset() const { return directoryOffset_; }
    // The file the WAD was read from, or null for a WAD built in memory.
    const InputFile* file() const { return lumps_.file_.get(); }

    Directory& lumps() { return lumps_; }
    const Directory& lumps() const { return lumps_; }

    LumpRef addLump(LumpRef lump);
    LumpRef addLump(const std::string& name);

    // Throws SaveError naming the path; the target is untouched on failure. An input
    // whose bytes changed while they were being read fails the save too, before the
    // output is put in place: "%s changed while it was being read.". `beforeCommit`,
    // when given, runs once the output is written whole and before it is put in place;
    // what it throws leaves the target untouched too.
    void save(const std::string& path, const std::function<void()>& beforeCommit = {});
    // The bytes `save` would write (header, data, directory), with the same refusal of a
    // WAD past 2 GiB; nothing is written.
    uint64_t savedSize(const std::string& path) const;

private:
    void read(const std::string& path, const std::shared_ptr<const InputFile>& file);

    WADType type_;
    int32_t lumpCount_ = 0;
    int32_t directoryOffset_ = 0;
    Directory lumps_;
};

} // namespace torvanel
