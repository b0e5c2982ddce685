// What the fuzz targets share: splitting one fuzzed input into several parts, a scratch
// folder of the process's own for the files a target writes, and the checks that end
// the run with a report when a promise of the code under test is broken.
//
// Parts: every part but the last is a 32-bit little-endian length followed by that
// many bytes; the last part is whatever remains. A length that runs past the end takes
// what is there, and parts after the end are empty. fuzz/make-corpus writes its seeds
// in this form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fuzzsupport {

using Bytes = std::vector<uint8_t>;
using Span = std::span<const uint8_t>;

inline std::vector<Span> splitParts(const uint8_t* data, size_t size, size_t count) {
    std::vector<Span> parts;
    Span rest(data, size);
    for (size_t i = 0; i + 1 < count; ++i) {
        if (rest.size() < 4) {
            parts.push_back(rest.subspan(rest.size()));
            rest = rest.subspan(rest.size());
            continue;
        }
        size_t length = static_cast<size_t>(rest[0]) | static_cast<size_t>(rest[1]) << 8 |
                        static_cast<size_t>(rest[2]) << 16 | static_cast<size_t>(rest[3]) << 24;
        rest = rest.subspan(4);
        if (length > rest.size())
            length = rest.size();
        parts.push_back(rest.first(length));
        rest = rest.subspan(length);
    }
    parts.push_back(rest);
    return parts;
}

// A report that libFuzzer records as a crash, with the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

// A name as the console writer puts it into a WAD: bytes of 128 and above become '?'.
inline std::string writtenName(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    return out;
}

inline Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, Span bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    check(static_cast<bool>(out), "the scratch folder takes a file");
}

// A folder under the system's temporary folder (TMPDIR), one per fuzzing process,
// emptied before every input and removed when the process ends.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvanel-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void clear() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    // The names in the folder, to find files left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            result.push_back(entry.path().filename().string());
        return result;
    }

private:
    std::filesystem::path path_;
};

} // namespace fuzzsupport
