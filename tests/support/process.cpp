/*
 * Forks a child with its standard streams on pipes or on a pseudo-terminal, gathers its output
 * until the streams end, and then reaps it for its status. Both ways apply the launch settings in
 * the child, between fork and exec, so the test process keeps its own folder, limits and
 * environment. Reading comes before waiting because a child blocked on a full pipe would never
 * exit.
 */
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testproc {

namespace {

// Leaves by _exit, so the exit handlers and stdio buffers copied from the test process do not run
// or flush twice. Status 126 means the folder could not be entered, 127 that the program could not
// be started. The folder changes first, so a relative program path is resolved from it.
[[noreturn]] void execChild(const Run& launch) {
    if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0)
        ::_exit(126);
    if (launch.fileSizeLimit >= 0) {
        // A write past the limit then fails with an error instead of killing the child.
        if (launch.ignoreFileSizeSignal)
            ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(launch.fileSizeLimit), static_cast<rlim_t>(launch.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Ignored signals stay ignored across exec, whereas a handler would be reset.
    for (int signal : launch.ignoredSignals)
        ::signal(signal, SIG_IGN);
    if (launch.openFileLimit >= 0) {
        rlimit limit{static_cast<rlim_t>(launch.openFileLimit), static_cast<rlim_t>(launch.openFileLimit)};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (const auto& name : launch.unsetEnv)
        ::unsetenv(name.c_str());
    // Set after the removals, so a name in both lists ends up set.
    for (const auto& [name, value] : launch.setEnv)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& a : launch.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL gives -9, which no exit status can equal.
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1000;
}

} // namespace

Result run(const Run& launch) { return runWhile(launch, {}); }

Result runWhile(const Run& launch, const std::function<void(int pid)>& during) {
    int in[2], out[2], err[2];
    if (::pipe(in) || ::pipe(out) || ::pipe(err))
        throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (launch.closeInput) {
            ::dup2(in[0], 0);
        } else {
            int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(devnull, 0);
        }
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(in[0]); ::close(in[1]); ::close(out[0]); ::close(out[1]); ::close(err[0]); ::close(err[1]);
        execChild(launch);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Nothing has been read or sent yet: a callback that waits for the child to finish can hang if
    // the child fills a pipe or waits for input.
    if (during)
        during(pid);

    Result result;
    size_t written = 0;
    int inFd = in[1];
    // Empty input is closed at once so that the child meets end of file. Otherwise writes must not
    // block, or a child busy writing its own output could deadlock with the runner.
    if (launch.input.empty()) {
        ::close(inFd);
        inFd = -1;
    } else {
        ::fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    bool outOpen = true, errOpen = true;
    // Ends when both streams reach end of file, which needs every process holding their write ends
    // to close them, grandchildren included.
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (::poll(fds, inFd >= 0 ? 3 : 2, -1) < 0 && errno != EINTR)
            break;
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(inFd, launch.input.data() + written, launch.input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            // A partial write leaves the rest for the next round; a failed one drops it, while
            // output is still collected.
            if (n < 0 || written == launch.input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    result.status = waitFor(pid);
    return result;
}

Result runInTerminal(const Run& launch) {
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0)
        execChild(launch);
    Result result;
    if (!launch.input.empty())
        (void)!::write(master, launch.input.data(), launch.input.size());
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0)
            result.out.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO once the child has gone
    }
    ::close(master);
    result.status = waitFor(pid);
    return result;
}

} // namespace testproc
