// A whole console merge of two fuzzed inputs through the library (runMerge).
//
// Input parts (fuzzsupport.h): the option bytes, the first WAD, the second WAD. The
// first option byte turns the options away from their defaults, one bit each, and its
// top bit makes the second input also the output. Otherwise the output is a file that
// already exists, replaced with --overwrite. A second option byte, when there is one,
// adds --sprite-frames (bit 0), --dry-run (bit 1), --report (bit 2),
// --merge-dehacked (bit 3) and --renumber-maps (bit 4), whose renamed maps carry their
// input's definitions along.
//
// What must hold: the run ends with status 0 or 1, never by a crash or another
// exception. Status 1 writes a message to the standard error and leaves the output
// exactly as it was. Status 0 prints "Done." and leaves an output that reads back as a
// well-formed PWAD (header, data, directory). Inputs other than the output are never
// changed, and no temporary file is left behind. The report of a completed run lists
// the written directory entry by entry and accounts for every input lump: each is in
// some output entry's "from" or in exactly one "dropped" entry. A dry run writes
// nothing but the report.
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzzsupport.h"
#include "mergerun.h"
#include "wad.h"
#include "wadbuilder.h"

using namespace torvanel;
using fuzzsupport::check;

namespace {

// A directory may claim lumps far larger than its file, read as zeros, and the merge
// then writes all of them out. Inputs that claim more than this in all are left to the
// reader's own target, so that the merge runs stay fast.
constexpr uint64_t kClaimLimit = 1u << 20;

uint64_t claimedBytes(fuzzsupport::Span wad) {
    auto u32 = [&](uint64_t at) -> uint32_t {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k)
            v = v << 8 | (at + k < wad.size() ? wad[at + k] : 0);
        return v;
    };
    const uint64_t count = u32(4) > 0x7FFFFFFFu ? 0 : u32(4);
    const uint64_t directory = u32(8);
    uint64_t total = 0;
    for (uint64_t i = 0; i < count && directory + 16 * i < wad.size(); ++i)
        total += u32(directory + 16 * i + 4);
    return total;
}

// The report of a completed run, checked to account for every input lump once.
nlohmann::json readReport(const std::filesystem::path& path) {
    const fuzzsupport::Bytes reportBytes = fuzzsupport::readFile(path);
    nlohmann::json report;
    try {
        report = nlohmann::json::parse(reportBytes.begin(), reportBytes.end());
    } catch (const std::exception&) {
        fuzzsupport::fail("the report is JSON");
    }
    std::set<std::pair<int, int>> reached;
    for (const auto& lump : report["lumps"])
        for (const auto& from : lump["from"])
            reached.emplace(from["input"].get<int>(), from["position"].get<int>());
    std::map<std::pair<int, int>, int> dropped;
    for (const auto& drop : report["dropped"])
        ++dropped[{drop["input"].get<int>(), drop["position"].get<int>()}];
    for (size_t i = 0; i < report["inputs"].size(); ++i) {
        const auto& input = report["inputs"][i];
        if (!input["read"].get<bool>())
            continue;
        for (int p = 0; p < input["lumps"].get<int>(); ++p) {
            const std::pair<int, int> at{static_cast<int>(i), p};
            check(reached.contains(at) != (dropped[at] == 1), "the report accounts for every input lump once");
        }
    }
    return report;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzzsupport::Scratch scratch;
    scratch.clear();
    const std::vector<fuzzsupport::Span> parts = fuzzsupport::splitParts(data, size, 3);
    if (claimedBytes(parts[1]) + claimedBytes(parts[2]) > kClaimLimit)
        return -1; // not kept in the corpus
    const uint8_t flags = parts[0].empty() ? 0 : parts[0][0];
    const uint8_t more = parts[0].size() < 2 ? 0 : parts[0][1];
    const bool dryRun = more & 2;
    const bool reporting = more & 4;
    const fuzzsupport::Bytes a(parts[1].begin(), parts[1].end());
    const fuzzsupport::Bytes b(parts[2].begin(), parts[2].end());
    const fuzzsupport::Bytes previous = {'o', 'l', 'd'};

    const auto pathA = scratch / "a.wad";
    const auto pathB = scratch / "b.wad";
    const bool outputIsInput = flags & 0x80;
    const auto output = outputIsInput ? pathB : scratch / "out.wad";
    fuzzsupport::writeFile(pathA, a);
    fuzzsupport::writeFile(pathB, b);
    if (!outputIsInput)
        fuzzsupport::writeFile(output, previous);

    std::vector<std::string> args = {"torvanel", pathA.string(), pathB.string(), "-o", output.string(), "-w"};
    const char* const switches[] = {"--filter-patches=false", "--merge-text=false", "--sort-ns=false",
                                    "--sort-maps=false",      "--sort-loose=true",  "--sort-textures=true",
                                    "--sort-text=false"};
    for (int bit = 0; bit < 7; ++bit)
        if (flags & (1 << bit))
            args.push_back(switches[bit]);
    if (more & 1)
        args.push_back("--sprite-frames");
    if (more & 8)
        args.push_back("--merge-dehacked");
    if (more & 16)
        args.push_back("--renumber-maps");
    if (dryRun)
        args.push_back("-n");
    const auto reportPath = scratch / "report.json";
    if (reporting)
        args.push_back("--report=" + reportPath.string());

    std::ostringstream out, err;
    std::istringstream in;
    Console console(out, false);
    const int status = runMerge(args, console, err, in);

    check(status == 0 || status == 1, "a merge of existing inputs ends with status 0 or 1");
    check(fuzzsupport::readFile(pathA) == a, "the first input is never changed");
    if (!outputIsInput)
        check(fuzzsupport::readFile(pathB) == b, "the second input is never changed");
    std::vector<std::string> names = scratch.names();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = outputIsInput ? std::vector<std::string>{"a.wad", "b.wad"}
                                                      : std::vector<std::string>{"a.wad", "b.wad", "out.wad"};
    if (status == 0 && reporting)
        expected.push_back("report.json");
    std::sort(expected.begin(), expected.end());
    check(names == expected, "no temporary file is left behind");

    if (status == 1) {
        check(!err.str().empty(), "a failed merge says why on the standard error");
        check(fuzzsupport::readFile(output) == (outputIsInput ? b : previous),
              "a failed merge leaves the output as it was");
        return 0;
    }
    check(out.str().ends_with("Done.\n"), "a completed merge ends with Done.");

    nlohmann::json report = nlohmann::json::object({{"lumps", nlohmann::json::array()}});
    if (reporting)
        report = readReport(reportPath);
    if (dryRun) {
        check(fuzzsupport::readFile(output) == (outputIsInput ? b : previous), "a dry run leaves the output as it was");
        check(out.str().find("Would write ") != std::string::npos, "a dry run says what it would write");
        return 0;
    }
    const fuzzsupport::Bytes written = fuzzsupport::readFile(output);
    testwad::ReadWad parsed;
    try {
        parsed = testwad::parseWad(written);
    } catch (const std::exception&) {
        fuzzsupport::fail("the output is a well-formed WAD");
    }
    check(parsed.identification == "PWAD", "the output is a PWAD");
    uint64_t end = 12;
    for (const testwad::ReadLump& lump : parsed.lumps) {
        check(static_cast<uint64_t>(lump.offset) == end, "the output's lumps lie back to back after the header");
        end += lump.data.size();
    }
    check(end == static_cast<uint64_t>(parsed.directoryOffset) &&
              end + 16u * parsed.lumps.size() == written.size(),
          "the output is header, data and directory, nothing else");
    WAD reread(output.string());
    check(reread.lumps().length() == parsed.lumps.size(), "the output reads back with every lump");
    if (!reporting)
        return 0;
    check(report["lumps"].size() == parsed.lumps.size(), "the report lists the written directory");
    for (size_t i = 0; i < parsed.lumps.size(); ++i)
        check(report["lumps"][i]["size"].get<size_t>() == parsed.lumps[i].data.size(),
              "the report gives each written lump its size");
    return 0;
}
