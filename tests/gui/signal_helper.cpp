// A child process for the destination tests: runs a merge (auto-pilot,
// patches) of its arguments IWAD, destination and PWADs. Its first argument
// says what then happens:
//   wait    once the temporary destination exists ("Cleaning up..." is logged
//           after the lumps are written into it and before it is renamed over
//           the destination), makes <destination>.waiting and waits for a signal
//   ignore  the same, started with SIGTERM ignored, as a job run by nohup is
//   save    the same, once it has saved the settings beside the destination
//           (as Exit does while a run works)
//   exit    ends through exit(3) at that point
//   run     runs to the end; the status is 0 when the run finished
#include "clsMergeRun.h"
#include "modConfig.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string mode = argv[1];
    if (mode == "ignore") std::signal(SIGTERM, SIG_IGN);
    clsConfig config;
    config.Set("AutoPilot", 1);
    config.Set("MergePatches", 1);
    clsMergeHost host;
    const std::string Dest = argv[3];
    host.WriteLog = [&mode, &Dest](const std::string& Message, std::int32_t, clsLogKind) {
        if (Message != "Cleaning up..." || mode == "run") return;
        if (mode == "exit") std::exit(3);
        if (mode == "save") {
            clsConfig settings;
            settings.Set("AutoPilot", 1);
            SaveConfig(settings, Dest + ".cfg");
        }
        std::printf("waiting\n");
        std::fflush(stdout);
        // For the test, which sends its signal once this is there.
        std::fclose(std::fopen((Dest + ".waiting").c_str(), "w"));
        for (;;) ::pause();
    };
    host.ReportInput = host.ReportError = [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); };
    host.AskDuplicate = [](const clsDuplicateQuestion&) { return clsDuplicateAnswer(); };
    host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
    clsMergeRun run(config, host);
    return run.Start(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc)) == clsMergeRun::Finished ? 0 : 1;
}
