#include "wad.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>
#include <string_view>

#include "format.h"
#include "util.h"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace torvanel {

namespace {

constexpr size_t kBufferSize = 8192;
constexpr size_t kHeaderSize = 12;
constexpr size_t kEntrySize = 16;

// A directory or lump that runs past the end of the file reads as zeros, so truncated
// downloads still merge. A hostile header could ask for gigabytes of such zeros, or for
// the same data many times over; what one file may make us allocate is therefore
// bounded by a generous multiple of its own size.
uint64_t allocationLimit(uint64_t fileSize) { return fileSize * 4 + (64u << 20); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

uint32_t readU32(const uint8_t* p) {
    ReadStream s({p, 4});
    return s.readU32();
}

// Reads as many of `count` bytes at `offset` as the file holds; the rest stay as they are.
void readAt(std::FILE* file, const std::string& path, uint64_t offset, uint64_t fileSize, uint8_t* out,
            size_t count) {
    if (offset >= fileSize || count == 0)
        return;
    size_t available = static_cast<size_t>(std::min<uint64_t>(count, fileSize - offset));
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        throw WadError(format("Cannot read %s: %s", {path, std::strerror(errno)}));
    size_t got = std::fread(out, 1, available, file);
    if (got < available && std::ferror(file))
        throw WadError(format("Cannot read %s: %s", {path, std::strerror(errno)}));
}

} // namespace

WAD::WAD(const std::string& path) : type_(WADType::pwad) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec))
        throw WadError(format("Cannot open %s: %s", {path, std::strerror(EISDIR)}));

    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw WadError(format("Cannot open %s: %s", {path, std::strerror(errno)}));
    std::setvbuf(file.get(), nullptr, _IOFBF, kBufferSize);

    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        throw WadError(format("Cannot read %s: %s", {path, std::strerror(errno)}));
    long end = std::ftell(file.get());
    if (end < 0)
        throw WadError(format("Cannot read %s: %s", {path, std::strerror(errno)}));
    const uint64_t fileSize = static_cast<uint64_t>(end);
    std::rewind(file.get());

    // Prefilled so that a file shorter than the identification cannot match.
    std::array<uint8_t, kHeaderSize> header;
    header.fill(0xFF);
    size_t got = std::fread(header.data(), 1, header.size(), file.get());
    if (std::memcmp(header.data(), "IWAD", 4) == 0)
        type_ = WADType::iwad;
    else if (std::memcmp(header.data(), "PWAD", 4) == 0)
        type_ = WADType::pwad;
    else
        throw WadError(format("%s is not a valid WAD file.", {path}));
    if (got < kHeaderSize)
        throw WadError(format("%s ends inside its 12-byte header.", {path}));

    lumpCount_ = static_cast<int32_t>(readU32(header.data() + 4));
    directoryOffset_ = static_cast<int32_t>(readU32(header.data() + 8));
    if (directoryOffset_ < 0 || fileSize < static_cast<uint64_t>(directoryOffset_))
        throw WadError(format("%s has a corrupted or invalid header.", {path}));
    if (lumpCount_ < 0)
        throw WadError(format("%s has a negative lump count (%s).", {path, std::to_string(lumpCount_)}));

    const uint64_t limit = allocationLimit(fileSize);
    const uint64_t directoryBytes = static_cast<uint64_t>(lumpCount_) * kEntrySize;
    if (directoryBytes > limit)
        throw WadError(format("%s claims %s lumps, far more than the file holds.",
                              {path, std::to_string(lumpCount_)}));
    uint64_t allocated = directoryBytes;

    try {
        Bytes directory(static_cast<size_t>(directoryBytes), 0);
        readAt(file.get(), path, static_cast<uint64_t>(directoryOffset_), fileSize, directory.data(),
               directory.size());

        ReadStream entries(directory);
        for (int32_t i = 0; i < lumpCount_; ++i) {
            int32_t offset = entries.readI32();
            uint32_t size = entries.readU32();
            std::string name = readName(entries, 8);
            if (offset < 0)
                throw WadError(format("%s has lump %s at a negative offset (%s).",
                                      {path, name, std::to_string(offset)}));
            if (size > limit - allocated)
                throw WadError(format("%s has lump %s of %s bytes, far more than the file holds.",
                                      {path, name, std::to_string(size)}));
            allocated += size;

            auto lump = std::make_shared<Lump>(std::move(name), size, offset);
            readAt(file.get(), path, static_cast<uint64_t>(offset), fileSize, lump->data_.data(), size);
            lumps_.append(lump->name(), lump);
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
    std::setvbuf(out, nullptr, _IOFBF, kBufferSize);
    auto put = [&](const Bytes& bytes) {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    };

    bool ok = put(head.bytes());
    for (LumpMap::Position i = 0; ok && i < lumps_.length(); ++i)
        ok = put(lumps_.at(i)->data());
    ok = ok && put(directory.bytes()) && std::fflush(out) == 0;
#if defined(__unix__) || defined(__APPLE__)
    ok = ok && ::fsync(fileno(out)) == 0;
#endif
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
