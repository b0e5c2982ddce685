// Time per entry of loading and merging resource lists of 1k, 10k and 100k
// patches by name, in the merge run's pattern: the IWAD's patches are loaded
// into the merged list, a PWAD's patches into their own list, and each PWAD
// entry is looked up by name in the merged list; a new name is appended and
// copied, a known one is compared by digest and, when different, replaced.
// Half of the PWAD's names are new, a quarter are exact duplicates and a
// quarter differ. Per-entry time must stay flat as the lists grow.
#include "clsResourceList.h"
#include "clsWAD.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

struct Files {
    std::string iwad, pwad;
};

std::string PatchName(std::int64_t i) {
    // "P" and seven digits: unique 8-character names up to 10 million.
    std::string digits = std::to_string(i);
    return "P" + std::string(7 - std::min<std::size_t>(7, digits.size()), '0') + digits;
}

std::vector<std::uint8_t> PatchData(std::int64_t i, int variant) {
    std::vector<std::uint8_t> data(64);
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(i * 31 + k * 7 + variant);
    return data;
}

// Builds (once per size) an IWAD with n patches and a PWAD with n patches.
std::map<std::int64_t, Files> made;

const Files& MakeFiles(std::int64_t n) {
    auto found = made.find(n);
    if (found != made.end()) return found->second;
    auto dir = std::filesystem::temp_directory_path();
    Files files{(dir / ("torvanel-scale-iwad-" + std::to_string(n) + ".wad")).string(),
                (dir / ("torvanel-scale-pwad-" + std::to_string(n) + ".wad")).string()};
    {
        clsWAD iwad;
        iwad.WadNew(files.iwad);
        iwad.SetID("IWAD");
        iwad.LumpAdd("P_START", {});
        for (std::int64_t i = 0; i < n; ++i) iwad.LumpAdd(PatchName(i), PatchData(i, 0));
        iwad.LumpAdd("P_END", {});
        iwad.Update();
    }
    {
        clsWAD pwad;
        pwad.WadNew(files.pwad);
        pwad.LumpAdd("PP_START", {});
        for (std::int64_t i = 0; i < n; ++i) {
            // Entries 0..n/2 reuse IWAD names (every other one with other data); the rest are new.
            std::int64_t id = i < n / 2 ? i : n + i;
            int variant = i < n / 2 && i % 2 == 1 ? 1 : 0;
            pwad.LumpAdd(PatchName(id), PatchData(id, variant));
        }
        pwad.LumpAdd("PP_END", {});
        pwad.Update();
    }
    return made.emplace(n, files).first->second;
}

void LoadAndMerge(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    const Files& files = MakeFiles(n);
    std::int64_t replaced = 0;
    for (auto _ : state) {
        auto iwad = std::make_shared<clsWAD>();
        iwad->WadOpen(files.iwad);
        auto pwad = std::make_shared<clsWAD>();
        pwad->WadOpen(files.pwad);
        clsResourceList merged, fromPwad;
        merged.LoadFromWAD(iwad, true);
        fromPwad.LoadFromWAD(pwad, false);
        for (std::int32_t i = 0; i < fromPwad.nLumps(); ++i) {
            auto lump = fromPwad.GetLump(i);
            std::int32_t at = merged.NumForName(lump->Name());
            if (at == -1) {
                merged.AddLump()->ReplaceWith(*lump);
            } else {
                auto existing = merged.GetLump(at);
                if (existing->GetHash() != lump->GetHash()) {
                    existing->ReplaceWith(*lump);
                    ++replaced;
                }
            }
        }
        benchmark::DoNotOptimize(merged.nLumps());
        if (merged.nLumps() != n + n / 2) state.SkipWithError("unexpected merged size");
    }
    state.counters["entries"] = static_cast<double>(2 * n);
    // Seconds per loaded entry (IWAD and PWAD entries both count).
    state.counters["per_entry"] =
        benchmark::Counter(static_cast<double>(2 * n), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.counters["replaced"] = benchmark::Counter(static_cast<double>(replaced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(LoadAndMerge)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Name look-ups alone, on a list of n entries (hit and miss).
void LookUp(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    clsResourceList list;
    for (std::int64_t i = 0; i < n; ++i) list.AddLump()->SetName(PatchName(i));
    std::int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.NumForName(PatchName(i % (2 * n))));
        ++i;
    }
}

BENCHMARK(LookUp)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [n, files] : made) {
        std::filesystem::remove(files.iwad);
        std::filesystem::remove(files.pwad);
    }
    return 0;
}
