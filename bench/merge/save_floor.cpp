// The floor of a save that keeps the output's guarantees: the finished output copied
// with copy_file_range into a new temporary file beside the target, given the target's
// permissions, and renamed over it. Nothing else: no merging, no reading of inputs.
//
//   save_floor <finished output> <target>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "save_floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_floor <finished output> <target>\n");
        return 2;
    }
    const std::string source = argv[1];
    const std::string target = argv[2];
    const std::string temporary = target + ".floor.tmp";
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail("cannot open", source);
    struct stat st;
    if (::fstat(in, &st) != 0)
        return fail("cannot inspect", source);
    int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0)
        return fail("cannot create", temporary);
    size_t left = static_cast<size_t>(st.st_size);
    while (left > 0) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, left, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::unlink(temporary.c_str());
            return fail("cannot copy into", temporary);
        }
        left -= static_cast<size_t>(n);
    }
    struct stat old;
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(out, old.st_mode & 07777);
    if (::close(out) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return fail("cannot replace", target);
    }
    ::close(in);
    return 0;
}
