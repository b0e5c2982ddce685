// Builds WAD files in code for test fixtures, and reads them back independently of the
// program under test. Corrupt variants are made by patching or truncating the bytes.
//
//   auto bytes = WadBuilder().marker("FF_START").lump("FLAT1", filled(4096, 7)).marker("FF_END").bytes();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testwad {

using Bytes = std::vector<uint8_t>;

class WadBuilder {
public:
    explicit WadBuilder(std::string identification = "PWAD") : id_(std::move(identification)) {}

    WadBuilder& lump(std::string name, Bytes data);
    WadBuilder& lump(std::string name, std::string_view text) { return lump(std::move(name), Bytes(text.begin(), text.end())); }
    WadBuilder& marker(std::string name) { return lump(std::move(name), Bytes{}); }

    // Header, data back to back, then the directory.
    Bytes bytes() const;
    void write(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string name;
        Bytes data;
    };
    std::string id_;
    std::vector<Entry> entries_;
};

struct ReadLump {
    std::string name;
    Bytes data;
    int32_t offset = 0;
    bool operator==(const ReadLump&) const = default;
};

struct ReadWad {
    std::string identification;
    int32_t lumpCount = 0;
    int32_t directoryOffset = 0;
    std::vector<ReadLump> lumps;
    std::vector<std::string> names() const;
};

// Parses a well-formed WAD strictly (throws std::runtime_error on anything out of bounds).
ReadWad parseWad(const Bytes& bytes);
ReadWad readWadFile(const std::filesystem::path& path);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes filled(size_t count, uint8_t value);
Bytes textBytes(std::string_view text);
void putU32(Bytes& bytes, size_t offset, uint32_t value);
void putU16(Bytes& bytes, size_t offset, uint16_t value);
uint32_t getU32(const Bytes& bytes, size_t offset);
uint16_t getU16(const Bytes& bytes, size_t offset);

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace testwad
