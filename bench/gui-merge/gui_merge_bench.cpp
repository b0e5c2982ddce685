// The windowed program's merge run, headless, with auto-pilot and every kind
// merged: IWAD and PWADs from the command line, the destination in a
// temporary folder. Prints each run's time, the median and the peak memory.
#include "clsMergeRun.h"
#include "modConfig.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

// Runs the same merge repeatedly in one process, each pass with a fresh config, host and run
// object but the same destination path. Only the time spent in Start is collected, and a pass that
// does not finish ends the program with status 1 before any figures are printed.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s runs iwad pwad...\n", argv[0]);
        return 2;
    }
    // At least one pass always runs, even for 0 or text that atoi reads as 0, so the sorted times
    // below are never empty.
    int runs = std::max(1, std::atoi(argv[1]));
    std::string iwad = argv[2];
    std::vector<std::string> pwads(argv + 3, argv + argc);
    auto folder = std::filesystem::temp_directory_path() / ("torvanel-gui-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::string dest = (folder / "merged.wad").string();

    std::vector<double> seconds;
    std::size_t lines = 0;
    for (int i = 0; i < runs; ++i) {
        clsConfig config;
        for (const char* key : {"AutoPilot", "MergePatches", "MergeTextures", "MergeFlats", "MergeSprites", "MergeMaps"})
            config.Set(key, 1);
        clsMergeHost host;
        // Reset for each pass, so the count printed at the end is the last run's, not a sum.
        lines = 0;
        host.WriteLog = [&](const std::string&, std::int32_t, clsLogKind) { ++lines; };
        host.ReportInput = host.ReportError = [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); };
        host.AskDuplicate = [](const clsDuplicateQuestion&) { return clsDuplicateAnswer(); };
        host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
        clsMergeRun run(config, host);
        auto start = std::chrono::steady_clock::now();
        auto result = run.Start(iwad, dest, pwads);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (result != clsMergeRun::Finished) return 1;
    }
    // The size has to be read before the folder is removed with the merged file in it.
    auto size = std::filesystem::file_size(dest);
    std::filesystem::remove_all(folder);
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("runs %d, log lines %zu, destination %ju bytes\n", runs, lines, static_cast<std::uintmax_t>(size));
    // With an even number of runs this takes the upper middle value: 4 runs give index 2, the
    // third smallest.
    std::printf("median %.3f s (min %.3f, max %.3f)\n", sorted[sorted.size() / 2], sorted.front(), sorted.back());
    // The peak is the high-water mark of the whole process over all runs, in KiB on Linux.
    std::printf("peak memory %ld KiB\n", usage.ru_maxrss);
    return 0;
}
