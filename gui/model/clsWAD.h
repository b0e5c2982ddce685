// clsWAD: one WAD file, its lumps read on demand.
//
// Only the header fields and the directory are held in memory (and, for an
// input, the digests LumpHash has made). An input opened with WadOpen is
// mapped read-only by the file layer (files.h), which keeps no descriptor
// open, so a run holds thousands of inputs under a small limit of open
// files; LumpGet copies a lump's bytes out of the mapping on every call.
// LumpAdd, LumpReplace and LumpInsert hand new data to the file's stream at
// once, where the directory used to start, and Update writes the header and
// the directory at the end and flushes the stream. A file open for writing
// goes out through a stream buffer of 1 MiB that this object owns, so a file
// built of thousands of small lumps costs few system calls; an input open for
// reading is mapped and has none. LumpCopy adds another file's lump as LumpAdd
// would add what LumpGet reads of it, but hands an input's bytes to the stream
// straight from the mapping, without a copy of their own.
//
// An input is never written unless a writing member (LumpAdd, LumpReplace,
// LumpInsert, Update) is called on it, which reopens it for reading and
// writing first. WadNew opens or creates a file for building (an existing
// file is not emptied). WadOpen refuses a pipe, a device or a socket before
// reading anything ("File is not a regular file.").
//
// Names: every name this class stores is upper-cased and padded with zero
// bytes to 8 characters; names read from a file keep their stored case and
// padding. LumpName shows a stored name through TrimNulls. NumForName finds
// the last entry whose stored 8-character field equals the upper-cased,
// padded key, so a name stored in lower case is never found.
//
// Reads never leave the file: a directory or lump that reaches past the end
// of the file reads its missing bytes as zeros. CheckUnchanged raises "<file>
// has changed since it was opened." once an input is no longer the file that
// was mapped (its size, modification time or change time moved, or a read met
// a page the file no longer holds), and every read raises it once a read met
// such a page; so a caller that checks before it commits what it read never
// takes the lumps of a file cut short or rewritten meanwhile as zeros or as
// someone else's bytes. LumpCopy raises it as LumpGet does and adds nothing,
// whether the page was met by a copy in memory or by the system's write of
// the mapping. A file renamed away or replaced by another of its name is
// still read from the mapping, as it was. WadOpen rejects a
// negative lump count or lump size, and counts or sizes the file cannot hold.
// A program that maps inputs installs the file layer's signal handlers
// (torvanel::installSignalHandlers), which turn a read past a shrunk file's
// end into zeros instead of a crash.
//
// Errors are clsError. The model's own carry the number -1:
//   "clsWAD.ID"         "Invalid ID, only IWAD or PWAD supported" (ID unchanged)
//   "clsWAD.LumpInsert" "Cannot insert lump, index out of bounds" (nothing changed)
//   "clsWAD.WadOpen"    "File does not exist" (an earlier file stays open)
//   "clsWAD.WadOpen"    "File is not a valid WAD file." (its first four bytes
//                       are neither "IWAD" nor "PWAD"), or a message naming
//                       the fault and its numbers: "File has a negative lump
//                       count (-1).", "File claims 99 lumps, but its 60 bytes
//                       hold at most 3 directory entries.", "File has lump B
//                       of a negative size (-5).", "File has lump A of 1073741824
//                       bytes, larger than the file (60 bytes)." (the run puts
//                       the file's name before it; object closed and empty)
//   "clsWAD.WadOpen"    "File is not a regular file." (an earlier file stays open)
//   "clsWAD.<member>"   "Lump index out of bounds" for any other position
//                       outside 0 to NumLumps() - 1
// File system failures carry the system's error number and name the file. A
// write the stream's buffer holds fails only when the buffer goes out: at a
// later write, a read of the file, Update or WadClose, each of which raises
// the failure under its own name (the destructor closes silently).
// Single-threaded; SeekLump hands out the shared file position.
#pragma once

#include "modBytes.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One directory entry exactly as stored: Name holds the 8 bytes of the field,
// zero bytes included, nothing trimmed and no case changed.
struct DirectoryEntry {
    std::int32_t Offset = 0;
    std::int32_t Size = 0;
    std::string Name;
};

namespace torvanel {
class InputFile;
}

class clsWAD {
public:
    clsWAD();
    ~clsWAD();
    clsWAD(const clsWAD&) = delete;
    clsWAD& operator=(const clsWAD&) = delete;

    std::int32_t NumLumps() const { return static_cast<std::int32_t>(Directory_.size()); }

    // "IWAD" or "PWAD"; empty while no file is open.
    const std::string& ID() const { return ID_; }
    // Accepts only "IWAD" and "PWAD"; reaches the file at the next Update.
    void SetID(const std::string& NewID);

    std::string LumpName(std::int32_t LumpIndex) const;
    // Stores the upper-cased name padded to 8 characters; memory only until Update.
    void SetLumpName(std::int32_t LumpIndex, std::string_view NewName);
    std::int32_t LumpSize(std::int32_t LumpIndex) const;
    std::int32_t LumpOffset(std::int32_t LumpIndex) const;
    // The entry as stored (for callers that need the raw name field).
    const DirectoryEntry& Entry(std::int32_t LumpIndex) const;

    ByteString LumpGet(std::int32_t LumpIndex) const;
    // The SHA-256 digest text of the lump's data (modSHA256). In a file open
    // for reading only, entries that share their bytes (the same offset and
    // size) are read and digested once.
    std::string LumpHash(std::int32_t LumpIndex) const;
    std::int32_t LumpAdd(std::string_view LumpName, std::span<const std::uint8_t> LumpData);
    // LumpAdd(LumpName, Source.LumpGet(LumpIndex)): the same bytes, and the
    // same errors under this member's name, without the copy in between when
    // Source is an input.
    std::int32_t LumpCopy(std::string_view LumpName, const clsWAD& Source, std::int32_t LumpIndex);
    void LumpDelete(std::int32_t LumpIndex);
    void LumpReplace(std::int32_t LumpIndex, std::span<const std::uint8_t> LumpData);
    void LumpInsert(std::int32_t LumpIndex, std::string_view LumpName, std::span<const std::uint8_t> LumpData);

    void WadNew(const std::string& FileName);
    void WadOpen(const std::string& FileName);
    // Closes the file; raises the failure of writing what its buffer still held.
    void WadClose();
    // Writes the header and then the directory at DirOffset(). Never truncates.
    void Update();

    // The position of the last entry whose stored name equals the key, or -1.
    std::int32_t NumForName(std::string_view Name) const;

    // Positions the open file at the entry's first data byte and returns it;
    // the caller reads (or, on a file being built, writes) sequentially right
    // away, before calling this object again.
    std::FILE* SeekLump(std::int32_t LumpIndex);

    const std::string& WadName() const { return FileName_; }
    // For a file open for reading only: raises clsError when its size or
    // modification time is no longer what they were at WadOpen.
    void CheckUnchanged(const char* Source = "clsWAD.CheckUnchanged") const;
    // Where Update writes the directory; for a file being built, where the next lump's data goes.
    std::int32_t DirOffset() const { return DirOffset_; }
    bool IsOpen() const { return File_ != nullptr || Input_ != nullptr; }
    // True once the file is open for reading and writing (WadNew, or a write after WadOpen).
    bool IsWritable() const { return Writable_; }

private:
    void CheckIndex(std::int32_t LumpIndex, const char* Source) const;
    // Raises "<file> has changed since it was opened.".
    [[noreturn]] void Changed(const char* Source) const;
    void EnsureWritable(const char* Source);
    // Closes the file and empties the object. Returns 0, or the system's error
    // number when a file open for writing failed to close.
    int Close();
    std::int64_t FileLength(const char* Source) const;
    ByteString ReadAt(std::int64_t Offset, std::int64_t Size, const char* Source) const;
    void WriteAt(std::int64_t Offset, std::span<const std::uint8_t> Data, const char* Source);
    DirectoryEntry AppendData(std::string_view LumpName, std::span<const std::uint8_t> LumpData,
                              const char* Source);
    // Appends the entry of data just written; returns its position.
    std::int32_t AddEntry(DirectoryEntry Entry);
    void InvalidateNames() { NamesDirty_ = true; }

    std::string ID_;
    std::int32_t DirOffset_ = 0;
    std::vector<DirectoryEntry> Directory_;
    // An input's bytes, mapped by the file layer without a descriptor.
    std::shared_ptr<const torvanel::InputFile> Input_;
    // A file being built or written; for an input, only once SeekLump asks.
    std::FILE* File_ = nullptr;
    // The stream buffer of File_ while it is open for writing; freed only after its fclose.
    std::unique_ptr<char[]> Buffer_;
    bool Writable_ = false;
    // Where the stream stands after this object's last write; -1 when unknown.
    mutable std::int64_t WritePosition_ = -1;
    std::string FileName_;

    // Stored name -> last position with it. Rebuilt lazily after an insert,
    // delete or rename; LumpAdd keeps it current, so building a file and
    // looking names up stay linear in the number of entries.
    mutable std::unordered_map<std::string, std::int32_t> LastByName_;
    mutable bool NamesDirty_ = false;

    // (offset, size) -> digest, for a file open for reading only: hostile
    // files point thousands of entries at one large region.
    mutable std::map<std::pair<std::int32_t, std::int32_t>, std::string> Digests_;
};
