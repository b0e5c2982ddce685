// Runs the built torvanel in a folder, as a user would from that folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

inline testproc::Result runTorvanel(const std::filesystem::path& cwd, std::vector<std::string> args) {
    testproc::Run launch;
    launch.args = std::move(args);
    launch.args.insert(launch.args.begin(), TORVANEL_EXE);
    launch.cwd = cwd;
    return testproc::run(launch);
}
