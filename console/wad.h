// The WAD file format and the console program's in-memory model of one WAD file.
//
// A WAD is a 12-byte header ("IWAD" or "PWAD", lump count, directory offset), the lump
// data, and a directory of 16-byte entries (offset, size, 8-byte name). `WAD(path)`
// reads a file whole: afterwards the file is closed and every lump holds its data, so
// the output of a merge may be one of its inputs. `save` writes header, data and
// directory into a new file beside the target and renames it over the target only when
// it is complete, so a failed write never destroys an existing file.
//
// Lumps are shared by reference (LumpRef) between the input WAD that read them, the
// content lists and the output WAD; nothing copies lump data. An input's bytes are
// mapped into memory where the system allows it (else read in one go), and its lumps
// are views into them.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "bytestream.h"
#include "orderedaa.h"

namespace torvanel {

// A failure to read an input WAD; the merge run reports it and skips the input.
struct WadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure to write the output; it ends the merge run.
struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class WADType : uint8_t { iwad = 0, pwad = 1 };

// The bytes of one input file, which its lumps view.
class FileBytes;

class Lump {
public:
    // A marker: no data.
    explicit Lump(std::string name) : name_(std::move(name)) {}
    // A lump that holds its own data (one that a content list builds).
    Lump(std::string name, Bytes data) : name_(std::move(name)), own_(std::move(data)) {}
    // A lump read from a file: its data is a view into the file's bytes, which `storage`
    // keeps alive for as long as the lump lives.
    Lump(std::string name, std::shared_ptr<const FileBytes> storage, ByteView data, int32_t offset)
        : offset_(offset), name_(std::move(name)), storage_(std::move(storage)), view_(data) {}

    const std::string& name() const { return name_; }
    ByteView data() const { return storage_ ? view_ : ByteView(own_); }
    uint32_t size() const { return static_cast<uint32_t>(data().size()); }
    int32_t offset() const { return offset_; }
    void setOffset(int32_t offset) { offset_ = offset; }
    bool used() const { return used_; }
    void setUsed(bool used) { used_ = used; }

    bool dataEquals(const Lump& other) const { return data() == other.data(); }

private:
    int32_t offset_ = 0;
    std::string name_;
    bool used_ = false;
    friend class WAD; // save copies file-backed data from file to file

    std::shared_ptr<const FileBytes> storage_;
    ByteView view_;
    Bytes own_;
};

using LumpRef = std::shared_ptr<Lump>;
using LumpMap = OrderedAA<std::string, LumpRef>;

class WAD {
public:
    explicit WAD(WADType type) : type_(type) {}
    // Reads the file whole; throws WadError with a message naming the path.
    explicit WAD(const std::string& path);

    WADType type() const { return type_; }
    int32_t lumpCount() const { return lumpCount_; }
    int32_t directoryOffset() const { return directoryOffset_; }

    LumpMap& lumps() { return lumps_; }
    const LumpMap& lumps() const { return lumps_; }

    LumpRef addLump(LumpRef lump);
    LumpRef addLump(const std::string& name);

    // Throws SaveError naming the path; the target is untouched on failure.
    void save(const std::string& path);

private:
    WADType type_;
    int32_t lumpCount_ = 0;
    int32_t directoryOffset_ = 0;
    LumpMap lumps_;
};

} // namespace torvanel
