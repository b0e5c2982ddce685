// Runs a program as a child process for whole-process tests: arguments, a working
// folder and the text for its standard input in; standard output, standard error and
// the exit status out. `runInTerminal` gives the child a pseudo-terminal as its
// standard output (and input), as a user's shell would.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testproc {

struct Result {
    int status = -1000;   // exit status as the shell shows it (0-255), or -signal
    std::string out;      // standard output
    std::string err;      // standard error (empty for runInTerminal: it shares the terminal)
};

struct Run {
    std::vector<std::string> args;          // program first
    std::filesystem::path cwd;              // empty: inherit
    std::string input;                      // written to standard input, then closed
    bool closeInput = true;                 // false: standard input is /dev/null
    std::vector<std::string> unsetEnv;      // variables removed from the child's environment
    std::vector<std::pair<std::string, std::string>> setEnv;
    long fileSizeLimit = -1;                // bytes a file may grow to (a full disk), -1: no limit
    long openFileLimit = -1;                // descriptors the child may have open, -1: as inherited
    bool ignoreFileSizeSignal = true;       // with a limit: SIGXFSZ ignored in the child, as
                                            // a test harness does; false leaves it as a shell does
    std::vector<int> ignoredSignals;        // ignored in the child from its start, as nohup does
};

Result run(const Run& launch);
// Starts the child, then calls `during` with its process id while it runs (to send it
// signals, or to change its files underneath it), then collects it as `run` does.
Result runWhile(const Run& launch, const std::function<void(int pid)>& during);
Result runInTerminal(const Run& launch);

} // namespace testproc
