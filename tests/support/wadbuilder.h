// Builds WAD files in code for test fixtures, and reads them back independently of the
// program under test. Every field is written raw: the identification is any 4 bytes
// (cut or padded with zeros), a name is its 8-byte field exactly (cut or padded with
// zeros, case and embedded zeros kept), and nothing is checked, so that corrupt
// variants can be built or made by patching or truncating the bytes.
//
//   auto bytes = WadBuilder().marker("FF_START").lump("FLAT1", filled(4096, 7)).marker("FF_END").bytes();
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "tempdir.h"

namespace testwad {

class WadBuilder {
public:
    explicit WadBuilder(std::string identification = "PWAD") : id_(std::move(identification)) {}

    WadBuilder& lump(std::string name, Bytes data);
    WadBuilder& lump(std::string name, std::string_view text) { return lump(std::move(name), textBytes(text)); }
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

// The 12-byte header with the given raw fields.
Bytes wadHeader(std::string_view identification, int32_t lumpCount, int32_t directoryOffset);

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
    // The data of the first lump of that name as text, or "(none)" when there is none.
    std::string textOf(const std::string& name) const;
};

// Parses a well-formed WAD strictly (throws std::runtime_error on anything out of
// bounds). A name is the bytes of its field before the first zero byte.
ReadWad parseWad(const Bytes& bytes);
ReadWad readWadFile(const std::filesystem::path& path);

} // namespace testwad
