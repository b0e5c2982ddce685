#include "wad.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <random>
#include <string_view>

#include "format.h"
#include "util.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace torvanel {

// The whole content of one input file, mapped read-only where the system allows it,
// else read into memory in one go. A mapped file keeps its descriptor, so that saving
// can copy lump data from file to file inside the system.
class FileBytes {
public:
    static std::shared_ptr<const FileBytes> load(const std::string& path);
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
    ByteView bytes() const { return {data_, size_}; }
    int descriptor() const { return fd_; } // -1 when the bytes were read
    // Position of a view of these bytes in the file.
    uint64_t offsetOf(ByteView view) const { return static_cast<uint64_t>(view.data() - data_); }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int fd_ = -1;
    Bytes read_;
};

namespace {

constexpr size_t kWriteBufferSize = 1 << 16;
constexpr size_t kCopyThreshold = 1 << 12;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;

// A directory or lump that runs past the end of the file reads as zeros, so truncated
// downloads still merge. Those zeros have to be allocated: a hostile header could ask
// for gigabytes of them, so what one file may make us allocate is bounded by a generous
// multiple of its own size.
uint64_t allocationLimit(uint64_t fileSize) { return fileSize * 4 + (64u << 20); }

// A directory entry that the file lacks costs far more than its 16 zero bytes: each
// becomes a lump object of its own with its place in the lump map. Without counting
// that, a 12-byte header could make the reader build millions of lumps.
constexpr uint64_t kMissingEntryCost = kEntrySize + sizeof(Lump) + 64;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void failOpen(const std::string& path, int error) {
    throw WadError(format("Cannot open %s: %s", {path, std::strerror(error)}));
}

[[noreturn]] void failRead(const std::string& path, int error) {
    throw WadError(format("Cannot read %s: %s", {path, std::strerror(error)}));
}

} // namespace

std::shared_ptr<const FileBytes> FileBytes::load(const std::string& path) {
    auto file = std::make_shared<FileBytes>();
#if defined(__unix__) || defined(__APPLE__)
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failOpen(path, errno);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0)
                ::close(fd);
        }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0)
        failRead(path, errno);
    if (S_ISDIR(st.st_mode))
        failOpen(path, EISDIR);
    if (S_ISREG(st.st_mode)) {
        file->size_ = static_cast<size_t>(st.st_size);
        if (file->size_ == 0)
            return file;
        void* at = ::mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (at != MAP_FAILED) {
            ::madvise(at, file->size_, MADV_WILLNEED);
            file->data_ = static_cast<const uint8_t*>(at);
            file->fd_ = fd;
            closer.fd = -1;
            return file;
        }
    }
    // Not a regular file, or one that cannot be mapped: read it whole.
    file->read_.clear();
    uint8_t chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failRead(path, errno);
        if (n == 0)
            break;
        file->read_.insert(file->read_.end(), chunk, chunk + n);
    }
#else
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        failOpen(path, EISDIR);
    FilePtr in(std::fopen(path.c_str(), "rb"));
    if (!in)
        failOpen(path, errno);
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        file->read_.insert(file->read_.end(), chunk, chunk + n);
    if (std::ferror(in.get()))
        failRead(path, errno);
#endif
    file->data_ = file->read_.data();
    file->size_ = file->read_.size();
    return file;
}

FileBytes::~FileBytes() {
#if defined(__unix__) || defined(__APPLE__)
    if (fd_ >= 0) {
        ::munmap(const_cast<uint8_t*>(data_), size_);
        ::close(fd_);
    }
#endif
}

namespace {

// `count` bytes at `offset` of the file, with the part that lies past its end as zeros.
// Returns a view into the file when it holds them all, else fills `tail` and views it.
ByteView slice(ByteView file, uint64_t offset, uint64_t count, Bytes& tail) {
    if (offset <= file.size() && count <= file.size() - offset)
        return {file.data() + offset, static_cast<size_t>(count)};
    tail.assign(static_cast<size_t>(count), 0);
    if (offset < file.size())
        std::memcpy(tail.data(), file.data() + offset, file.size() - static_cast<size_t>(offset));
    return tail;
}

} // namespace

WAD::WAD(const std::string& path) : type_(WADType::pwad) {
    std::shared_ptr<const FileBytes> file = FileBytes::load(path);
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
    if (directoryOffset_ < 0 || fileSize < static_cast<uint64_t>(directoryOffset_))
        throw WadError(format("%s has a corrupted or invalid header.", {path}));
    if (lumpCount_ < 0)
        throw WadError(format("%s has a negative lump count (%s).", {path, std::to_string(lumpCount_)}));

    const uint64_t limit = allocationLimit(fileSize);
    const uint64_t directoryBytes = static_cast<uint64_t>(lumpCount_) * kEntrySize;
    const uint64_t entriesInFile = (fileSize - static_cast<uint64_t>(directoryOffset_)) / kEntrySize;
    const uint64_t missingEntries =
        static_cast<uint64_t>(lumpCount_) > entriesInFile ? static_cast<uint64_t>(lumpCount_) - entriesInFile : 0;
    if (missingEntries > limit / kMissingEntryCost)
        throw WadError(format("%s claims %s lumps, far more than the file holds.",
                              {path, std::to_string(lumpCount_)}));
    uint64_t allocated = missingEntries * kMissingEntryCost;

    try {
        Bytes directoryTail;
        ByteView directory = slice(bytes, static_cast<uint64_t>(directoryOffset_), directoryBytes, directoryTail);

        ReadStream entries(directory);
        for (int32_t i = 0; i < lumpCount_; ++i) {
            int32_t offset = entries.readI32();
            uint32_t size = entries.readU32();
            std::string name = readName(entries, 8);
            if (offset < 0)
                throw WadError(format("%s has lump %s at a negative offset (%s).",
                                      {path, name, std::to_string(offset)}));

            Bytes tail;
            if (static_cast<uint64_t>(offset) > fileSize || size > fileSize - static_cast<uint64_t>(offset)) {
                if (size > limit - allocated)
                    throw WadError(format("%s has lump %s of %s bytes, far more than the file holds.",
                                          {path, name, std::to_string(size)}));
                allocated += size;
                slice(bytes, static_cast<uint64_t>(offset), size, tail);
                lumps_.append(name, std::make_shared<Lump>(name, std::move(tail)));
                lumps_.at(lumps_.length() - 1)->setOffset(offset);
                continue;
            }
            ByteView data = slice(bytes, static_cast<uint64_t>(offset), size, tail);
            lumps_.append(name, std::make_shared<Lump>(name, file, data, offset));
        }
    } catch (const std::bad_alloc&) {
        throw WadError(format("%s is too large to read into memory.", {path}));
    }
}

LumpRef WAD::addLump(LumpRef lump) {
    lumps_.append(lump->name(), lump);
    ++lumpCount_;
    return lump;
}

LumpRef WAD::addLump(const std::string& name) { return addLump(std::make_shared<Lump>(name)); }

namespace {

// A file created next to the target, never under its name, so that a write that fails
// halfway leaves the old target as it was.
struct TempFile {
    std::filesystem::path path;
    FilePtr file;
};

TempFile createTempBeside(const std::filesystem::path& target) {
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::random_device seed;
    std::mt19937_64 rng(seed());
    int lastError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
        std::filesystem::path candidate = dir / ("." + target.filename().string() + "." + suffix + ".tmp");
        // "x": fail rather than reuse a file of that name.
        if (std::FILE* f = std::fopen(candidate.c_str(), "wbx"))
            return {candidate, FilePtr(f)};
        lastError = errno;
        if (lastError != EEXIST)
            break;
    }
    throw SaveError(format("Cannot write %s: %s", {target.string(), std::strerror(lastError)}));
}

} // namespace

void WAD::save(const std::string& path) {
    namespace fs = std::filesystem;

    // Offsets are kept per directory entry: one lump object may stand at several places.
    std::vector<int32_t> offsets;
    offsets.reserve(lumps_.length());
    uint64_t position = kHeaderSize;
    for (LumpMap::Position i = 0; i < lumps_.length(); ++i) {
        if (position > static_cast<uint64_t>(INT32_MAX))
            throw SaveError(format("Cannot write %s: the merged WAD would be larger than 2 GiB.", {path}));
        offsets.push_back(static_cast<int32_t>(position));
        lumps_.at(i)->setOffset(offsets.back());
        position += lumps_.at(i)->size();
    }
    if (position > static_cast<uint64_t>(INT32_MAX))
        throw SaveError(format("Cannot write %s: the merged WAD would be larger than 2 GiB.", {path}));
    directoryOffset_ = static_cast<int32_t>(position);

    WriteStream head;
    for (char c : std::string_view(type_ == WADType::iwad ? "IWAD" : "PWAD"))
        head.writeU8(static_cast<uint8_t>(c));
    head.writeI32(lumpCount_);
    head.writeI32(directoryOffset_);
    WriteStream directory;
    for (LumpMap::Position i = 0; i < lumps_.length(); ++i) {
        const Lump& lump = *lumps_.at(i);
        directory.writeI32(offsets[i]);
        directory.writeU32(lump.size());
        writeName(directory, lump.name(), 8);
    }

    const fs::path target(path);
    TempFile temp = createTempBeside(target);
    std::FILE* out = temp.file.get();
    std::setvbuf(out, nullptr, _IOFBF, kWriteBufferSize);
    auto put = [&](ByteView bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    };

    // Lumps of a mapped input are copied from file to file inside the system, which
    // spares passing them through this process: a run of lumps that lie back to back in
    // one input goes in one copy. Short runs are written as any other data, and so is
    // everything where the system cannot copy (another kind of file system, an old kernel).
    bool canCopy = true;
    auto copyRun = [&](const FileBytes& source, ByteView run) -> std::optional<bool> {
#if defined(__linux__)
        if (!canCopy || run.size() < kCopyThreshold || source.descriptor() < 0)
            return std::nullopt;
        if (std::fflush(out) != 0)
            return false;
        off64_t from = static_cast<off64_t>(source.offsetOf(run));
        size_t done = 0;
        while (done < run.size()) {
            ssize_t n = ::copy_file_range(source.descriptor(), &from, fileno(out), nullptr, run.size() - done, 0);
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && done == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
                return canCopy = false, std::nullopt;
            else if (n < 0)
                return false;
            else
                break; // the input ended early: the rest comes from memory
        }
        return put(ByteView(run.data() + done, run.size() - done));
#else
        (void)source;
        (void)run;
        return std::nullopt;
#endif
    };

    bool ok = put(head.bytes());
    for (LumpMap::Position i = 0; ok && i < lumps_.length();) {
        const Lump& first = *lumps_.at(i);
        ByteView run = first.data();
        LumpMap::Position next = i + 1;
        if (first.storage_) {
            while (next < lumps_.length() && lumps_.at(next)->storage_ == first.storage_ &&
                   lumps_.at(next)->data().data() == run.end()) {
                run = ByteView(run.data(), run.size() + lumps_.at(next)->size());
                ++next;
            }
        }
        std::optional<bool> copied = first.storage_ ? copyRun(*first.storage_, run) : std::nullopt;
        ok = copied ? *copied : put(run);
        i = next;
    }
    // Flushed and closed without error, or the old output stays. (No fsync: on the
    // common Linux file systems a rename over an existing file already orders the new
    // data before the rename, and forcing it to the disk would cost more than the merge.)
    ok = ok && put(directory.bytes()) && std::fflush(out) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(temp.file.release()) != 0 && ok) {
        ok = false;
        error = errno;
    }

    std::error_code ec;
    if (ok) {
        // A replaced output keeps the permissions it had.
        fs::file_status old = fs::status(target, ec);
        if (!ec && fs::is_regular_file(old))
            fs::permissions(temp.path, old.permissions(), ec);
        ec.clear();
        fs::rename(temp.path, target, ec);
        if (ec) {
            ok = false;
            error = ec.value();
        }
    }
    if (!ok) {
        fs::remove(temp.path, ec);
        throw SaveError(format("Cannot write %s: %s", {path, std::strerror(error ? error : EIO)}));
    }
}

} // namespace torvanel
