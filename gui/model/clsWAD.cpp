#include "clsWAD.h"

#include "clsError.h"
#include "modSHA256.h"
#include "modUtil.h"

#include "files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>

namespace {

constexpr std::int64_t HeaderSize = 12;
constexpr std::int64_t EntrySize = 16;
constexpr std::int64_t MaxOffset = std::numeric_limits<std::int32_t>::max();

// The stored form of a name this class writes: upper case, cut to the field
// and padded with zero bytes.
std::string StoredName(std::string_view Name) {
    return PadNulls(UpperCase(Name.substr(0, std::min(Name.size(), NameFieldWidth))));
}

// A file being written goes out through a buffer of this size: a destination
// of thousands of small lumps then costs few system calls.
constexpr std::size_t BufferSize = 1 << 20;

// Hands File, just opened and not yet read or written, Storage (BufferSize
// bytes) as its stream buffer. The C library takes a size only together with a
// buffer of the caller's (given none, it keeps one of a disk block), so the
// caller owns the buffer and frees it only after fclose.
void Buffer(std::FILE* File, char* Storage) { std::setvbuf(File, Storage, _IOFBF, BufferSize); }

// A header or directory that cannot be a WAD's. The caller names the file.
[[noreturn]] void NotAWad(const std::string& Fault) { throw clsError(-1, "clsWAD.WadOpen", Fault); }

}  // namespace

clsWAD::clsWAD() = default;

// A destructor cannot report a failed close: a caller that needs to know the
// file is complete calls Update or WadClose first.
clsWAD::~clsWAD() { Close(); }

void clsWAD::SetID(const std::string& NewID) {
    if (NewID != "IWAD" && NewID != "PWAD")
        throw clsError(-1, "clsWAD.ID", "Invalid ID, only IWAD or PWAD supported");
    ID_ = NewID;
}

void clsWAD::CheckIndex(std::int32_t LumpIndex, const char* Source) const {
    // Callers keep positions in range; a slip must not read foreign memory.
    if (LumpIndex < 0 || LumpIndex >= NumLumps()) throw clsError(-1, Source, "Lump index out of bounds");
}

std::string clsWAD::LumpName(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.LumpName");
    return TrimNulls(Directory_[LumpIndex].Name);
}

void clsWAD::SetLumpName(std::int32_t LumpIndex, std::string_view NewName) {
    CheckIndex(LumpIndex, "clsWAD.LumpName");
    Directory_[LumpIndex].Name = StoredName(NewName);
    InvalidateNames();
}

std::int32_t clsWAD::LumpSize(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.LumpSize");
    return Directory_[LumpIndex].Size;
}

std::int32_t clsWAD::LumpOffset(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.LumpOffset");
    return Directory_[LumpIndex].Offset;
}

const DirectoryEntry& clsWAD::Entry(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.Entry");
    return Directory_[LumpIndex];
}

std::int64_t clsWAD::FileLength(const char* Source) const {
    if (Input_) return static_cast<std::int64_t>(Input_->bytes().size());
    // Asked of the file each time: a caller may have written through SeekLump.
    if (File_ == nullptr) throw clsError(-1, Source, "No WAD file is open");
    WritePosition_ = -1;
    if (fseeko(File_, 0, SEEK_END) != 0) throw clsError::FromErrno(Source, FileName_);
    off_t length = ftello(File_);
    if (length < 0) throw clsError::FromErrno(Source, FileName_);
    return length;
}

void clsWAD::CheckUnchanged(const char* Source) const {
    // The file layer compares the file with what was mapped: its identity,
    // size, modification and change times, and whether a read met a page the
    // file no longer holds.
    if (Input_ && Input_->changed()) Changed(Source);
}

void clsWAD::Changed(const char* Source) const {
    throw clsError(-1, Source, FileName_ + " has changed since it was opened.");
}

ByteString clsWAD::ReadAt(std::int64_t Offset, std::int64_t Size, const char* Source) const {
    // Asking the file system on every read of an input would cost a path's
    // look-up per lump: a read checks the mapping, CheckUnchanged the file.
    if (!Input_) CheckUnchanged(Source);
    else if (Input_->cutShort()) Changed(Source);
    ByteString bytes(static_cast<std::size_t>(Size), 0);
    std::int64_t length = FileLength(Source);
    // Only the part of [Offset, Offset + Size) that lies inside the file is
    // read; whatever lies before its start or past its end stays zero, so a
    // truncated file still reads without touching anything outside it.
    std::int64_t begin = std::max<std::int64_t>(Offset, 0);
    std::int64_t end = std::min<std::int64_t>(Offset + Size, length);
    if (begin >= end) return bytes;
    if (Input_) {
        const std::uint8_t* from = Input_->bytes().data() + begin;
        std::copy(from, from + (end - begin), bytes.begin() + (begin - Offset));
        // A file cut short while it was copied reads as zeros from the cut on.
        if (Input_->cutShort()) Changed(Source);
        return bytes;
    }
    if (fseeko(File_, begin, SEEK_SET) != 0) throw clsError::FromErrno(Source, FileName_);
    std::size_t want = static_cast<std::size_t>(end - begin);
    errno = 0;
    if (std::fread(bytes.data() + (begin - Offset), 1, want, File_) != want && std::ferror(File_)) {
        std::clearerr(File_);
        throw clsError::FromErrno(Source, FileName_);
    }
    return bytes;
}

void clsWAD::EnsureWritable(const char* Source) {
    if (File_ == nullptr && !Input_) throw clsError(-1, Source, "No WAD file is open");
    if (Writable_) return;
    // Inputs are mapped for reading only; only a caller that really writes
    // pays for write access, and a failure leaves the mapping in place.
    auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    std::FILE* rw = std::fopen(FileName_.c_str(), "r+b");
    if (rw == nullptr) throw clsError::FromErrno(Source, FileName_);
    Buffer(rw, buffer.get());
    // The handle SeekLump opened for reading was never written and has no buffer of ours.
    if (File_ != nullptr) std::fclose(File_);
    File_ = rw;
    Buffer_ = std::move(buffer);
    Input_.reset();
    Writable_ = true;
    Digests_.clear();
}

void clsWAD::WriteAt(std::int64_t Offset, std::span<const std::uint8_t> Data, const char* Source) {
    EnsureWritable(Source);
    if (Data.empty()) return;
    if (Offset < 0) throw clsError(-1, Source, FileName_ + ": cannot write before the start of the file");
    errno = 0;
    // A seek empties the stream's buffer into the file: lumps added one after
    // another are written on without one, in few large writes.
    if ((Offset != WritePosition_ && fseeko(File_, Offset, SEEK_SET) != 0) ||
        std::fwrite(Data.data(), 1, Data.size(), File_) != Data.size()) {
        WritePosition_ = -1;
        std::clearerr(File_);
        throw clsError::FromErrno(Source, FileName_);
    }
    WritePosition_ = Offset + static_cast<std::int64_t>(Data.size());
}

ByteString clsWAD::LumpGet(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.LumpGet");
    const DirectoryEntry& entry = Directory_[LumpIndex];
    return ReadAt(entry.Offset, std::max<std::int32_t>(entry.Size, 0), "clsWAD.LumpGet");
}

std::string clsWAD::LumpHash(std::int32_t LumpIndex) const {
    CheckIndex(LumpIndex, "clsWAD.LumpHash");
    const DirectoryEntry& entry = Directory_[LumpIndex];
    // A file being written can change under a region; only inputs keep their digests.
    if (Writable_) return SHA256(LumpGet(LumpIndex));
    auto [at, added] = Digests_.try_emplace({entry.Offset, entry.Size});
    if (added) {
        try {
            at->second = SHA256(LumpGet(LumpIndex));
        } catch (...) {
            Digests_.erase(at);
            throw;
        }
    }
    return at->second;
}

DirectoryEntry clsWAD::AppendData(std::string_view LumpName, std::span<const std::uint8_t> LumpData,
                                  const char* Source) {
    // Offsets are 32-bit signed: refuse data that would carry the next offset
    // past that range instead of wrapping it.
    if (LumpData.size() > static_cast<std::uint64_t>(MaxOffset) ||
        static_cast<std::int64_t>(LumpData.size()) > MaxOffset - DirOffset_)
        throw clsError(-1, Source, FileName_ + ": the WAD file would grow past 2 GiB");
    DirectoryEntry entry{DirOffset_, static_cast<std::int32_t>(LumpData.size()), StoredName(LumpName)};
    WriteAt(entry.Offset, LumpData, Source);
    DirOffset_ += entry.Size;
    return entry;
}

std::int32_t clsWAD::AddEntry(DirectoryEntry Entry) {
    Directory_.push_back(std::move(Entry));
    std::int32_t n = NumLumps() - 1;
    if (!NamesDirty_) LastByName_[Directory_.back().Name] = n;
    return n;
}

std::int32_t clsWAD::LumpAdd(std::string_view LumpName, std::span<const std::uint8_t> LumpData) {
    return AddEntry(AppendData(LumpName, LumpData, "clsWAD.LumpAdd"));
}

std::int32_t clsWAD::LumpCopy(std::string_view LumpName, const clsWAD& Source, std::int32_t LumpIndex) {
    const char* const member = "clsWAD.LumpCopy";
    Source.CheckIndex(LumpIndex, member);
    const DirectoryEntry& from = Source.Directory_[LumpIndex];
    // What LumpAdd of LumpGet writes, the bytes copied out first.
    auto throughMemory = [&] {
        const std::int64_t offset = from.Offset, size = std::max<std::int32_t>(from.Size, 0);
        return AddEntry(AppendData(LumpName, Source.ReadAt(offset, size, member), member));
    };
    const torvanel::InputFile* input = Source.Input_.get();
    // Only an input's bytes lie in memory to be written from. A file being
    // written, and a lump that reaches outside its file (read partly as
    // zeros), are read as LumpGet reads them.
    if (input == nullptr || from.Offset < 0 ||
        std::int64_t{from.Offset} + from.Size > static_cast<std::int64_t>(input->bytes().size()))
        return throughMemory();
    if (input->cutShort()) Source.Changed(member);
    const std::int32_t start = DirOffset_;
    DirectoryEntry entry;
    try {
        entry = AppendData(LumpName, {input->bytes().data() + from.Offset, static_cast<std::size_t>(from.Size)},
                           member);
    } catch (const clsError& Error) {
        // A lump larger than the stream's buffer is handed to the system from
        // the mapping itself, and the system refuses to read a page the file no
        // longer holds (EFAULT), where a copy in memory reads it as zeros and
        // marks the input. Copied again through memory, over what the failed
        // write left, a file cut short raises as LumpGet does.
        if (Error.Number != EFAULT) throw;
        return throughMemory();
    }
    // A page the file no longer holds went into the stream's buffer as zeros:
    // the lump is not added, and the next write goes over them.
    if (input->cutShort()) {
        DirOffset_ = start;
        Source.Changed(member);
    }
    return AddEntry(std::move(entry));
}

void clsWAD::LumpDelete(std::int32_t LumpIndex) {
    CheckIndex(LumpIndex, "clsWAD.LumpDelete");
    Directory_.erase(Directory_.begin() + LumpIndex);
    InvalidateNames();
}

void clsWAD::LumpReplace(std::int32_t LumpIndex, std::span<const std::uint8_t> LumpData) {
    CheckIndex(LumpIndex, "clsWAD.LumpReplace");
    DirectoryEntry entry = AppendData(std::string_view(), LumpData, "clsWAD.LumpReplace");
    Directory_[LumpIndex].Offset = entry.Offset;
    Directory_[LumpIndex].Size = entry.Size;
}

void clsWAD::LumpInsert(std::int32_t LumpIndex, std::string_view LumpName, std::span<const std::uint8_t> LumpData) {
    if (LumpIndex < 0 || LumpIndex > NumLumps() - 1)
        throw clsError(-1, "clsWAD.LumpInsert", "Cannot insert lump, index out of bounds");
    DirectoryEntry entry = AppendData(LumpName, LumpData, "clsWAD.LumpInsert");
    Directory_.insert(Directory_.begin() + LumpIndex, std::move(entry));
    InvalidateNames();
}

void clsWAD::WadNew(const std::string& FileName) {
    WadClose();
    auto buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    // An existing file is opened as it is, not emptied; only a missing one is created.
    std::FILE* file = std::fopen(FileName.c_str(), "r+b");
    if (file == nullptr && errno == ENOENT) file = std::fopen(FileName.c_str(), "w+b");
    if (file == nullptr) throw clsError::FromErrno("clsWAD.WadNew", FileName);
    Buffer(file, buffer.get());
    File_ = file;
    Buffer_ = std::move(buffer);
    Writable_ = true;
    FileName_ = FileName;
    ID_ = "PWAD";
    DirOffset_ = static_cast<std::int32_t>(HeaderSize);
    Update();
}

void clsWAD::WadOpen(const std::string& FileName) {
    const torvanel::FileKind kind = torvanel::inspectFile(FileName).kind;
    if (kind == torvanel::FileKind::missing || kind == torvanel::FileKind::folder)
        throw clsError(-1, "clsWAD.WadOpen", "File does not exist");
    // A pipe or a device could block the program for good, or never end.
    if (kind != torvanel::FileKind::regular) throw clsError(-1, "clsWAD.WadOpen", "File is not a regular file.");
    WadClose();
    FileName_ = FileName;
    // Mapped, and its descriptor closed at once: thousands of inputs stay
    // open under a small limit of open files.
    try {
        Input_ = torvanel::InputFile::open(FileName);
    } catch (const torvanel::WadError& error) {
        const int code = errno != 0 ? errno : EIO;
        WadClose();
        throw clsError(code, "clsWAD.WadOpen", error.what());
    }
    try {
        std::int64_t length = FileLength("clsWAD.WadOpen");
        ByteString header = ReadAt(0, HeaderSize, "clsWAD.WadOpen");
        clsByteReader fields(header, "clsWAD.WadOpen");
        std::string id = fields.ReadName(4);
        std::int32_t count = fields.ReadS32();
        std::int32_t dirOffset = fields.ReadS32();
        if (id != "IWAD" && id != "PWAD") NotAWad("File is not a valid WAD file.");
        if (count < 0) NotAWad("File has a negative lump count (" + std::to_string(count) + ").");
        // A count the file cannot hold would only allocate a huge directory of zeros.
        if (count > length / EntrySize)
            NotAWad("File claims " + std::to_string(count) + " lumps, but its " + std::to_string(length) +
                    " bytes hold at most " + std::to_string(length / EntrySize) + " directory entries.");
        ByteString dir = ReadAt(dirOffset, std::int64_t{count} * EntrySize, "clsWAD.WadOpen");
        clsByteReader reader(dir, "clsWAD.WadOpen");
        std::vector<DirectoryEntry> entries(static_cast<std::size_t>(count));
        for (DirectoryEntry& entry : entries) {
            entry.Offset = reader.ReadS32();
            entry.Size = reader.ReadS32();
            entry.Name = reader.ReadName(NameFieldWidth);
            if (entry.Size < 0)
                NotAWad("File has lump " + TrimNulls(entry.Name) + " of a negative size (" +
                        std::to_string(entry.Size) + ").");
            if (entry.Size > length)
                NotAWad("File has lump " + TrimNulls(entry.Name) + " of " + std::to_string(entry.Size) +
                        " bytes, larger than the file (" + std::to_string(length) + " bytes).");
        }
        ID_ = id;
        DirOffset_ = dirOffset;
        Directory_ = std::move(entries);
        InvalidateNames();
    } catch (...) {
        WadClose();
        throw;
    }
}

void clsWAD::WadClose() {
    const std::string name = FileName_;
    if (const int code = Close()) {
        errno = code;
        throw clsError::FromErrno("clsWAD.WadClose", name);
    }
}

int clsWAD::Close() {
    // fclose writes what the stream still holds: for a file not updated since
    // its last write, that is where a full disk or a file size limit shows.
    int code = 0;
    if (File_ != nullptr) {
        errno = 0;
        if (std::fclose(File_) != 0 && Writable_) code = errno != 0 ? errno : EIO;
    }
    File_ = nullptr;
    // Only now that the stream is gone.
    Buffer_.reset();
    WritePosition_ = -1;
    Input_.reset();
    Writable_ = false;
    ID_.clear();
    DirOffset_ = 0;
    Directory_.clear();
    FileName_.clear();
    LastByName_.clear();
    NamesDirty_ = false;
    Digests_.clear();
    return code;
}

void clsWAD::Update() {
    EnsureWritable("clsWAD.Update");
    clsByteWriter header;
    header.WriteName(ID_, 4);
    header.WriteS32(NumLumps());
    header.WriteS32(DirOffset_);
    WriteAt(0, header.Bytes(), "clsWAD.Update");
    clsByteWriter dir;
    for (const DirectoryEntry& entry : Directory_) {
        dir.WriteS32(entry.Offset);
        dir.WriteS32(entry.Size);
        dir.WriteName(entry.Name, NameFieldWidth);
    }
    WriteAt(DirOffset_, dir.Bytes(), "clsWAD.Update");
    if (std::fflush(File_) != 0) throw clsError::FromErrno("clsWAD.Update", FileName_);
}

std::int32_t clsWAD::NumForName(std::string_view Name) const {
    // No stored 8-byte field can equal a longer key.
    if (Name.size() > NameFieldWidth) return -1;
    if (NamesDirty_) {
        LastByName_.clear();
        for (std::int32_t i = 0; i < NumLumps(); ++i) LastByName_[Directory_[i].Name] = i;
        NamesDirty_ = false;
    }
    auto found = LastByName_.find(PadNulls(UpperCase(Name)));
    return found == LastByName_.end() ? -1 : found->second;
}

std::FILE* clsWAD::SeekLump(std::int32_t LumpIndex) {
    CheckIndex(LumpIndex, "clsWAD.SeekLump");
    std::int32_t offset = Directory_[LumpIndex].Offset;
    if (offset < 0) throw clsError(-1, "clsWAD.SeekLump", FileName_ + ": lump offset lies before the start of the file");
    if (File_ == nullptr && Input_) {
        // An input hands out a handle only when asked for one, read-only, and
        // only while it is still the file that was mapped.
        CheckUnchanged("clsWAD.SeekLump");
        File_ = std::fopen(FileName_.c_str(), "rb");
        if (File_ == nullptr) throw clsError::FromErrno("clsWAD.SeekLump", FileName_);
    }
    // The caller moves the position from here on.
    WritePosition_ = -1;
    if (fseeko(File_, offset, SEEK_SET) != 0) throw clsError::FromErrno("clsWAD.SeekLump", FileName_);
    return File_;
}
