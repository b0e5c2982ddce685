#include "wad.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "format.h"
#include "util.h"

namespace torvanel {

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;
constexpr uint64_t kReservedNames = 1 << 16;

// A directory or lump that runs past the end of the file reads as zeros, so truncated
// downloads still merge. Those zeros have to be allocated: a hostile header could ask
// for gigabytes of them, so what one file may make us allocate is bounded by a generous
// multiple of its own size.
uint64_t allocationLimit(uint64_t fileSize) { return fileSize * 4 + (64u << 20); }

// A directory entry that the file lacks costs its 16 zero bytes and its place among the
// kept lump objects; walking millions of them costs time as well, so they count.
constexpr uint64_t kMissingEntryCost = kEntrySize + sizeof(LumpRef);

struct Entry {
    int32_t offset;
    uint32_t size;
    std::string name;
};

Entry decodeEntry(ByteView entries, Directory::Position position) {
    ReadStream stream(entries);
    stream.seek(static_cast<size_t>(position) * kEntrySize);
    Entry entry;
    entry.offset = stream.readI32();
    entry.size = stream.readU32();
    entry.name = readName(stream, kLumpNameWidth);
    return entry;
}

// `count` bytes at `offset` of the file lie inside it.
bool inside(ByteView file, uint64_t offset, uint64_t count) {
    return offset <= file.size() && count <= file.size() - offset;
}

// `count` bytes at `offset` of the file, with the part that lies past its end as zeros.
Bytes copyWithZeros(ByteView file, uint64_t offset, uint64_t count) {
    Bytes copy(static_cast<size_t>(count), 0);
    if (offset < file.size())
        std::memcpy(copy.data(), file.data() + offset, file.size() - static_cast<size_t>(offset));
    return copy;
}

std::string checkedName(std::string name) {
    if (name.size() > kLumpNameWidth)
        throw std::invalid_argument("A lump name has at most 8 bytes: \"" + name + "\"");
    return name;
}

} // namespace

Lump::Lump(std::string name) : name_(checkedName(std::move(name))), key_(name_) {}

Lump::Lump(std::string name, Bytes data) : name_(checkedName(std::move(name))), key_(name_), own_(std::move(data)) {}

Lump::Lump(std::string name, std::shared_ptr<const InputFile> file, ByteView data, int32_t offset,
           uint32_t position)
    : offset_(offset), position_(position), viewsFile_(true), name_(checkedName(std::move(name))),
      key_(name_), file_(std::move(file)), view_(data) {}

Lump::Lump(std::string name, std::shared_ptr<const InputFile> file, Bytes copy, int32_t offset, uint32_t position)
    : offset_(offset), position_(position), name_(checkedName(std::move(name))), key_(name_), file_(std::move(file)),
      own_(std::move(copy)) {}

Lump::Lump(const Lump& entry, Bytes data)
    : offset_(entry.offset_), position_(entry.position_), name_(entry.name_), file_(entry.file_), own_(std::move(data)),
      madeFrom_(entry.madeFrom_) {}

std::vector<LumpOrigin> Lump::origins() const {
    if (file_)
        return {LumpOrigin{file_.get(), position_}};
    return madeFrom_;
}

void Lump::addOrigin(const Lump& from) {
    constexpr size_t kScanned = 16;
    for (const LumpOrigin& origin : from.origins()) {
        if (madeFromSet_) {
            if (madeFromSet_->emplace(origin, static_cast<uint32_t>(madeFrom_.size())).second)
                madeFrom_.push_back(origin);
            continue;
        }
        if (std::find(madeFrom_.begin(), madeFrom_.end(), origin) != madeFrom_.end())
            continue;
        madeFrom_.push_back(origin);
        if (madeFrom_.size() == kScanned) {
            madeFromSet_ = std::make_unique<NameIndex<LumpOrigin, LumpOriginHash>>();
            for (size_t i = 0; i < madeFrom_.size(); ++i)
                madeFromSet_->set(madeFrom_[i], static_cast<uint32_t>(i));
        }
    }
}

LumpRef Directory::lumpAt(Position position) const {
    if (position >= fileCount_)
        return appended_[position - fileCount_];
    if (kept_[position])
        return kept_[position];
    Entry entry = decodeEntry(entries_, position);
    const ByteView bytes = file_->bytes();
    const uint64_t offset = static_cast<uint64_t>(entry.offset); // never negative: the reader refused those
    if (inside(bytes, offset, entry.size))
        return std::make_shared<Lump>(std::move(entry.name), file_, ByteView(bytes.data() + offset, entry.size),
                                      entry.offset, position);
    return std::make_shared<Lump>(std::move(entry.name), file_, copyWithZeros(bytes, offset, entry.size),
                                  entry.offset, position);
}

void Directory::keepIfTaken(Position position, const LumpRef& lump) const {
    if (position < fileCount_ && !kept_[position] && (lump.use_count() > 1 || lump->used()))
        kept_[position] = lump;
}

LumpName Directory::nameAt(Position position) const {
    if (position >= fileCount_)
        return appended_[position - fileCount_]->key();
    return LumpName::fromField(entries_.data() + static_cast<size_t>(position) * kEntrySize + 8);
}

ByteView Directory::bytesAt(Position position) const {
    if (position >= fileCount_)
        return {};
    if (const LumpRef& kept = kept_[position])
        return kept->viewsFile() ? kept->data() : ByteView();
    const Entry entry = decodeEntry(entries_, position);
    const ByteView bytes = file_->bytes();
    const uint64_t offset = static_cast<uint64_t>(entry.offset); // never negative: the reader refused those
    return inside(bytes, offset, entry.size) ? ByteView(bytes.data() + offset, entry.size) : ByteView();
}

LumpRef Directory::at(Position position) const {
    LumpRef lump = lumpAt(position);
    // Whoever asks by position holds on to the lump.
    if (position < fileCount_)
        kept_[position] = lump;
    return lump;
}

const Lump& Directory::lump(Position position) const {
    if (position >= fileCount_)
        return *appended_[position - fileCount_];
    if (!kept_[position])
        kept_[position] = lumpAt(position);
    return *kept_[position];
}

LumpRef Directory::get(LumpName name, LumpRef fallback) const {
    const Position position = lastByName_.find(name);
    return position == lastByName_.none ? std::move(fallback) : at(position);
}

void Directory::replace(Position position, LumpRef lump) {
    if (position < fileCount_)
        kept_[position] = std::move(lump);
    else
        appended_.at(position - fileCount_) = std::move(lump);
}

void Directory::append(LumpRef lump) {
    lastByName_.set(lump->key(), length());
    appended_.push_back(std::move(lump));
}

WAD::WAD(const std::string& path) : type_(WADType::pwad) {
    std::shared_ptr<const InputFile> file = InputFile::open(path);
    try {
        read(path, file);
    } catch (const WadError&) {
        // Zeros read from a file cut short can look like any fault of a WAD.
        if (file && file->changed())
            throw InputChangedError(format("%s changed while it was being read.", {path}));
        throw;
    }
}

void WAD::read(const std::string& path, const std::shared_ptr<const InputFile>& file) {
    const ByteView bytes = file->bytes();
    const uint64_t fileSize = bytes.size();

    // Prefilled so that a file shorter than the identification cannot match.
    std::array<uint8_t, kHeaderSize> header;
    header.fill(0xFF);
    // An empty file has no bytes at all (its view's pointer is null), so nothing is copied.
    if (!bytes.empty())
        std::memcpy(header.data(), bytes.data(), std::min(header.size(), bytes.size()));
    if (std::memcmp(header.data(), "IWAD", 4) == 0)
        type_ = WADType::iwad;
    else if (std::memcmp(header.data(), "PWAD", 4) == 0)
        type_ = WADType::pwad;
    else
        throw WadError(format("%s is not a valid WAD file.", {path}));
    if (fileSize < kHeaderSize)
        throw WadError(format("%s ends inside its 12-byte header.", {path}));

    ReadStream head(bytes);
    head.seek(4);
    lumpCount_ = head.readI32();
    directoryOffset_ = head.readI32();
    // A directory offset equal to the file size is an empty directory at the end.
    if (directoryOffset_ < 0)
        throw WadError(format("%s has a corrupted or invalid header. Its directory offset is negative (%s).",
                              {path, std::to_string(directoryOffset_)}));
    if (fileSize < static_cast<uint64_t>(directoryOffset_))
        throw WadError(format("%s has a corrupted or invalid header. Its directory offset %s is past the end "
                              "of the file (%s bytes).",
                              {path, std::to_string(directoryOffset_), std::to_string(fileSize)}));
    if (lumpCount_ < 0)
        throw WadError(format("%s has a negative lump count (%s).", {path, std::to_string(lumpCount_)}));

    const uint64_t limit = allocationLimit(fileSize);
    const uint64_t count = static_cast<uint64_t>(lumpCount_);
    const uint64_t entriesInFile = (fileSize - static_cast<uint64_t>(directoryOffset_)) / kEntrySize;
    const uint64_t missingEntries = count > entriesInFile ? count - entriesInFile : 0;
    if (missingEntries > limit / kMissingEntryCost)
        throw WadError(format("%s claims %s lumps, far more than the file holds.", {path, std::to_string(lumpCount_)}));
    uint64_t allocated = missingEntries * kMissingEntryCost;

    try {
        Directory& dir = lumps_;
        const uint64_t directoryBytes = count * kEntrySize;
        if (inside(bytes, static_cast<uint64_t>(directoryOffset_), directoryBytes)) {
            dir.entries_ = ByteView(bytes.data() + directoryOffset_, static_cast<size_t>(directoryBytes));
        } else {
            dir.entriesTail_ = copyWithZeros(bytes, static_cast<uint64_t>(directoryOffset_), directoryBytes);
            dir.entries_ = dir.entriesTail_;
        }
        // Every entry is checked now, so that no partly usable WAD is ever returned; the
        // lump objects are made later, when the lists ask for them.
        // Sized for the entries up front, up to a point: a directory of millions of
        // entries of a few names (zeros past the end of a file) needs a small table.
        dir.lastByName_.reserve(static_cast<size_t>(std::min<uint64_t>(count, kReservedNames)));
        ReadStream stream(dir.entries_);
        for (Directory::Position i = 0; i < count; ++i) {
            stream.seek(static_cast<size_t>(i) * kEntrySize);
            const int32_t offset = stream.readI32();
            const uint32_t size = stream.readU32();
            if (offset < 0)
                throw WadError(format("%s has lump %s at a negative offset (%s).",
                                      {path, decodeEntry(dir.entries_, i).name, std::to_string(offset)}));
            if (!inside(bytes, static_cast<uint64_t>(offset), size)) {
                if (size > limit - allocated)
                    throw WadError(format("%s has lump %s of %s bytes, far more than the file holds.",
                                          {path, decodeEntry(dir.entries_, i).name, std::to_string(size)}));
                allocated += size;
            }
            dir.lastByName_.set(LumpName::fromField(dir.entries_.data() + i * kEntrySize + 8), i);
        }
        dir.kept_.resize(static_cast<size_t>(count));
        dir.fileCount_ = static_cast<Directory::Position>(count);
        dir.file_ = file;
    } catch (const std::bad_alloc&) {
        throw WadError(format("%s is too large to read into memory.", {path}));
    }
}

LumpRef WAD::addLump(LumpRef lump) {
    lumps_.append(lump);
    ++lumpCount_;
    return lump;
}

LumpRef WAD::addLump(const std::string& name) { return addLump(std::make_shared<Lump>(name)); }

namespace {

[[noreturn]] void tooLarge(const std::string& path) {
    throw SaveError(format("Cannot write %s: the merged WAD would be larger than 2 GiB.", {path}));
}

// The offset of every directory entry's data: header, then the data back to back, no
// padding. Offsets are kept per entry: one lump object may stand at several places.
std::vector<int32_t> layOut(const Directory& lumps, const std::string& path, int32_t& directoryOffset) {
    std::vector<int32_t> offsets;
    offsets.reserve(lumps.length());
    uint64_t position = kHeaderSize;
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        if (position > static_cast<uint64_t>(INT32_MAX))
            tooLarge(path);
        offsets.push_back(static_cast<int32_t>(position));
        position += lumps.lump(i).size();
    }
    if (position > static_cast<uint64_t>(INT32_MAX))
        tooLarge(path);
    directoryOffset = static_cast<int32_t>(position);
    return offsets;
}

Bytes encodeHeader(WADType type, int32_t lumpCount, int32_t directoryOffset) {
    WriteStream head;
    for (char c : std::string_view(type == WADType::iwad ? "IWAD" : "PWAD"))
        head.writeU8(static_cast<uint8_t>(c));
    head.writeI32(lumpCount);
    head.writeI32(directoryOffset);
    return head.take();
}

Bytes encodeDirectory(const Directory& lumps, const std::vector<int32_t>& offsets) {
    WriteStream directory;
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const Lump& lump = lumps.lump(i);
        directory.writeI32(offsets[i]);
        directory.writeU32(lump.size());
        writeName(directory, lump.name(), kLumpNameWidth);
    }
    return directory.take();
}

// The data of every lump in directory order. Lumps that lie back to back in one input
// go in one piece, which the output copies from file to file where it can.
void writeData(const Directory& lumps, OutputFile& out) {
    for (Directory::Position i = 0; i < lumps.length();) {
        const Lump& first = lumps.lump(i);
        ByteView run = first.data();
        Directory::Position next = i + 1;
        if (first.viewsFile()) {
            for (; next < lumps.length(); ++next) {
                const Lump& lump = lumps.lump(next);
                if (!lump.viewsFile() || lump.source() != first.source() || lump.data().data() != run.end())
                    break;
                run = ByteView(run.data(), run.size() + lump.size());
            }
            out.copy(*first.source(), run);
        } else {
            out.writeKept(run); // the lump holds its bytes until the save is over
        }
        i = next;
    }
}

// The inputs the data came from are still what was read: a file that another program
// shrank or rewrote meanwhile could have given the output zeros or a mix of old and new.
void checkSources(const Directory& lumps) {
    std::unordered_set<const InputFile*> seen;
    const InputFile* last = nullptr; // lumps of one input mostly follow one another
    for (Directory::Position i = 0; i < lumps.length(); ++i) {
        const InputFile* source = lumps.lump(i).source();
        if (source == last)
            continue;
        last = source;
        if (source && seen.insert(source).second && source->changed())
            throw SaveError(format("%s changed while it was being read.", {source->path()}));
    }
}

} // namespace

uint64_t WAD::savedSize(const std::string& path) const {
    int32_t directoryOffset = 0;
    layOut(lumps_, path, directoryOffset);
    return static_cast<uint64_t>(directoryOffset) + kEntrySize * lumps_.length();
}

void WAD::save(const std::string& path, const std::function<void()>& beforeCommit) {
    std::vector<int32_t> offsets = layOut(lumps_, path, directoryOffset_);
    for (Directory::Position i = 0; i < lumps_.length(); ++i)
        lumps_.at(i)->setOffset(offsets[i]);
    const Bytes header = encodeHeader(type_, lumpCount_, directoryOffset_);
    const Bytes directory = encodeDirectory(lumps_, offsets);

    OutputFile out(path);
    out.writeKept(header);
    writeData(lumps_, out);
    out.writeKept(directory);
    checkSources(lumps_);
    if (beforeCommit)
        beforeCommit();
    out.commitReleasingInputs();
}

} // namespace torvanel
