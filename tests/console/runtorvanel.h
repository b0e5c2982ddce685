// Runs the built torvanel in a folder, as a user would from that folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "tempdir.h"

inline testproc::Result runTorvanel(const std::filesystem::path& cwd, std::vector<std::string> args) {
    testproc::Run launch;
    launch.args = std::move(args);
    launch.args.insert(launch.args.begin(), TORVANEL_EXE);
    launch.cwd = cwd;
    return testproc::run(launch);
}

// A temporary folder that the built torvanel runs in, with `input` as its standard
// input and no colours whatever the environment says. `launch` gives the run to change
// first (limits, ignored signals, a terminal); `folder / "x.wad"` names a file in it.
struct TorvanelFolder {
    testwad::TempDir dir;

    testproc::Run launch(std::vector<std::string> args, std::string input = "") const {
        testproc::Run run;
        run.args = std::move(args);
        run.args.insert(run.args.begin(), TORVANEL_EXE);
        run.cwd = dir.path();
        run.input = std::move(input);
        run.setEnv = {{"NO_COLOR", "1"}};
        return run;
    }
    testproc::Result operator()(std::vector<std::string> args, std::string input = "") const {
        return testproc::run(launch(std::move(args), std::move(input)));
    }
    std::filesystem::path operator/(const std::string& name) const { return dir / name; }
};
