// A child process for the signal test: runs a merge (auto-pilot, patches)
// of its arguments IWAD, destination and PWADs, and once the temporary
// destination exists ("Cleaning up..." is logged after the lumps are written
// into it and before it is renamed over the destination) waits for a signal,
// or, with "exit" as its first argument, ends through exit(3).
#include "clsMergeRun.h"
#include "modConfig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const bool exits = argc > 1 && std::string(argv[1]) == "exit";
    if (exits) {
        --argc;
        ++argv;
    }
    if (argc < 4) return 2;
    clsConfig config;
    config.Set("AutoPilot", 1);
    config.Set("MergePatches", 1);
    clsMergeHost host;
    host.WriteLog = [exits](const std::string& Message, std::int32_t, clsLogKind) {
        if (Message != "Cleaning up...") return;
        if (exits) std::exit(3);
        std::printf("waiting\n");
        std::fflush(stdout);
        for (;;) ::pause();
    };
    host.ReportInput = host.ReportError = [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); };
    host.AskDuplicate = [](const clsDuplicateQuestion&) { return clsDuplicateAnswer(); };
    host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
    clsMergeRun run(config, host);
    return run.Start(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc)) == clsMergeRun::Finished ? 0 : 1;
}
