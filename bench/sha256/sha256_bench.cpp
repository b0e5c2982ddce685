// Throughput of the model's SHA-256 on a large buffer (1 GiB by default),
// side by side in one run with the sha256sum and openssl commands hashing the
// same bytes from a file that was just written (so it is in the page cache).
// Each path runs the given number of rounds and the best time counts; every
// digest is compared with the others.
//
// Usage: torvanel_bench_sha256 [MiB] [rounds]
#include "modSHA256.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    std::string name;
    double seconds = 0;
    std::string digest;
};

// Changes only a to f, which is enough for hex text; digests are later compared as exact strings,
// so the commands' output has to be in one case.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Runs a command that prints a hex digest and returns it, upper-cased.
std::string RunDigest(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    // An empty string stands for failure, both here and for a nonzero exit status below, so a
    // command that could not run shows up as a digest that differs.
    if (pipe == nullptr) return "";
    char buf[512] = {};
    std::string out;
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    if (pclose(pipe) != 0) return "";
    // sha256sum prints "<hex>  file", openssl "SHA2-256(file)= <hex>".
    std::size_t eq = out.find("= ");
    // For "SHA2-256(x)= ab12" the match is at the equals sign, and skipping two characters leaves
    // "ab12"; without a match the text already starts with the digest.
    std::string hex = eq != std::string::npos ? out.substr(eq + 2) : out;
    // Cuts at the first character that is not a hex digit: the space before sha256sum's file name,
    // or the newline after openssl's digest.
    hex = hex.substr(0, hex.find_first_not_of("0123456789abcdefABCDEF"));
    return Upper(hex);
}

template <class Fn>
Result Best(const std::string& name, int rounds, Fn run) {
    // The starting time is larger than any real round, so the first round always replaces it.
    Result result{name, 1e300, ""};
    for (int r = 0; r < rounds; ++r) {
        // For the commands the timed span covers starting the process and reading its output as
        // well as the hashing.
        auto start = Clock::now();
        std::string digest = run();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        result.seconds = std::min(result.seconds, seconds);
        result.digest = digest;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number parses as 0 and so ends in the usage message below.
    std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    if (mib == 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [MiB] [rounds]\n", argv[0]);
        return 2;
    }
    // A shift by 20 turns MiB into bytes: 1024 becomes 1073741824.
    std::size_t size = mib << 20;
    std::vector<std::uint8_t> data(size);
    // The fixed seed gives the same bytes on every run; it must not be zero, because the xor and
    // shift steps would then yield only zeros.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (std::size_t i = 0; i < size; i += 8) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        for (std::size_t k = 0; k < 8 && i + k < size; ++k) data[i + k] = static_cast<std::uint8_t>(x >> (8 * k));
    }
    std::filesystem::path file = std::filesystem::temp_directory_path() / "torvanel-bench-sha256.bin";
    {
        // The enclosing block destroys the stream, which flushes and closes the file before the
        // commands read it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }

    InitSHA256();
    std::vector<Result> results;
    results.push_back(Best("model, portable", rounds, [&] { return SHA256Using(SHA256Path::Portable, data); }));
    // Without processor support this result is absent, which is why the lookup for it further down
    // may give a null pointer.
    if (SHA256HasExtensions())
        results.push_back(Best("model, SHA extensions", rounds, [&] { return SHA256Using(SHA256Path::Extensions, data); }));
    results.push_back(Best("sha256sum", rounds, [&] { return RunDigest("sha256sum '" + file.string() + "'"); }));
    results.push_back(Best("openssl dgst -sha256", rounds,
                           [&] { return RunDigest("openssl dgst -sha256 '" + file.string() + "'"); }));
    std::filesystem::remove(file);

    // Megabytes here are 10^6 bytes, although the size is given in MiB: 1024 MiB in 0.5 s is about
    // 2147.5 MB/s.
    auto rate = [&](const Result& r) { return static_cast<double>(size) / 1e6 / r.seconds; };
    // The pointers refer to elements of results, so nothing may be added to it after this; the
    // names must match those given to Best exactly.
    auto find = [&](const std::string& name) -> const Result* {
        for (const Result& r : results)
            if (r.name == name) return &r;
        return nullptr;
    };
    std::printf("SHA-256 of %zu MiB, best of %d, processor SHA extensions: %s, active path: %s\n", mib, rounds,
                SHA256HasExtensions() ? "yes" : "no",
                SHA256ActivePath() == SHA256Path::Extensions ? "SHA extensions" : "portable");
    bool agree = true;
    for (const Result& r : results) {
        // The portable model's digest comes first and is the reference for the others.
        bool same = r.digest == results.front().digest;
        agree = agree && same;
        std::printf("  %-24s %8.3f s  %9.1f MB/s  %s%s\n", r.name.c_str(), r.seconds, rate(r), r.digest.c_str(),
                    same ? "" : "  DIGEST DIFFERS");
    }
    const Result* portable = find("model, portable");
    const Result* fast = find("model, SHA extensions");
    const Result* sum = find("sha256sum");
    const Result* ssl = find("openssl dgst -sha256");
    // A ratio of rates, so above 1 the model is faster: 2 s against 3 s gives 1.50. The targets
    // are only printed; the exit code depends on the digests alone.
    std::printf("  portable / sha256sum:       %.2f (target >= 1.00)\n", rate(*portable) / rate(*sum));
    if (fast != nullptr) std::printf("  SHA extensions / openssl:   %.2f (target >= 0.90)\n", rate(*fast) / rate(*ssl));
    std::printf("  portable / openssl:         %.2f\n", rate(*portable) / rate(*ssl));
    std::printf("  digests agree: %s\n", agree ? "yes" : "NO");
    return agree ? 0 : 1;
}
