#include "modTemporary.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler, so a plain buffer and a flag: nothing it touches may allocate or lock.
char Registered[4096];
volatile std::sig_atomic_t Armed = 0;

extern "C" void RemoveAndRaise(int Signal) {
    if (Armed) ::unlink(Registered);
    // unlink, signal and raise are async-signal-safe; the signal is delivered
    // again with its default action once this handler returns.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

// A program that ends through exit() while the file is registered (the
// display's connection lost, say) removes it too.
extern "C" void RemoveAtExit() {
    if (Armed) ::unlink(Registered);
    Armed = 0;
}

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RemoveAtExit);
    for (int signal : Signals) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveAndRaise;
        sigemptyset(&action.sa_mask);
        for (int other : Signals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal, &action, nullptr);
    }
}

// The three signals held back for the life of the object.
class HoldSignals {
public:
    HoldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : Signals) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &old_);
    }
    ~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t old_;
};

}  // namespace

bool CreateTemporary(const std::string& Path) {
    if (Path.size() >= sizeof Registered) {
        errno = ENAMETOOLONG;
        return false;
    }
    InstallHandlers();
    HoldSignals hold;
    const int fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    Armed = 0;
    std::memcpy(Registered, Path.c_str(), Path.size() + 1);
    Armed = 1;
    return true;
}

void ForgetTemporary() { Armed = 0; }
