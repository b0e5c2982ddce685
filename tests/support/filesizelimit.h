// While a FileSizeLimit lives, no file the process writes grows past its bytes: a write
// past them fails with EFBIG ("File too large") instead of raising SIGXFSZ. The limit
// and the signal come back as they were when it goes, also when a failed assertion
// leaves the test early. POSIX only.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace testwad {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit small = before_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
};

} // namespace testwad
