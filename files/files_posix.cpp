// The file layer on Linux and the other Unix systems.
#include "files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>
#include <new>
#include <random>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "files_shared.h"
#include "format.h"

namespace torvanel {

// The shared messages, with the system's words for an error number.
[[noreturn]] static void failOpen(const std::string& path, int error) { failOpen(path, std::strerror(error)); }
[[noreturn]] static void failWrite(const std::string& path, int error) { failWrite(path, std::strerror(error)); }

namespace {

// Bytes the output copies into its own buffer before they go out (the header, the
// directory, lumps the merge made); bytes of the inputs' mappings go out from there.
constexpr size_t kBufferSize = 1 << 20;
// What one flush sends at least, in one write of many pieces.
constexpr size_t kBatchSize = 1 << 22;
constexpr size_t kMaxPieces = 4 * IOV_MAX;
constexpr size_t kBounceSize = 1 << 16;
// Mappings at least this large are dropped on a thread of their own while the output is
// put in place; a smaller one costs the exit less to undo than a call of its own.
constexpr uintptr_t kReleaseFrom = 1 << 20;
// Runs of an input at least this long are mapped in one call before they are written;
// a shorter one costs no more faults than the call would cost.
constexpr size_t kPopulateFrom = 1 << 17;
constexpr int kLinkDepth = 40;

// Whether a rename of this new file over the target makes the file system start writing
// the new file out: the target is a file, and the folder is on ext2/3/4 or btrfs.
bool writtenOutAtRename(int fd, const std::string& target) {
#ifdef __linux__
    constexpr long kExtMagic = 0xEF53;
    constexpr long kBtrfsMagic = 0x9123683E;
    struct stat old;
    struct statfs system;
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstatfs(fd, &system) != 0)
        return false;
    return static_cast<long>(system.f_type) == kExtMagic || static_cast<long>(system.f_type) == kBtrfsMagic;
#else
    (void)fd;
    (void)target;
    return false;
#endif
}

FileInfo infoOf(const struct stat& st) {
    FileInfo info;
    if (S_ISREG(st.st_mode))
        info.kind = FileKind::regular;
    else if (S_ISDIR(st.st_mode))
        info.kind = FileKind::folder;
    else if (S_ISBLK(st.st_mode))
        info.kind = FileKind::blockDevice;
    else if (S_ISCHR(st.st_mode))
        info.kind = FileKind::characterDevice;
    else
        info.kind = FileKind::pipe;
    info.identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    info.size = static_cast<uint64_t>(st.st_size);
    info.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    info.statusChanged = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return info;
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- Mappings that a shrinking file cannot turn into a crash ----------------------
//
// Reading a page of a mapping that lies past the end of its file raises SIGBUS. The
// handler puts a page of zeros in its place and marks the mapping's file changed, so
// the read goes on, and the run reports the change before it writes anything.

struct Guard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

// A deque: growing it never moves the guards the handler may be reading.
std::deque<Guard>& guards() {
    static std::deque<Guard> all;
    return all;
}

std::atomic<size_t> guardCount{0};

// Guards whose mapping is gone, for the next mappings to take: opening an input costs the
// same however many were opened before. The handler never reads this list.
std::vector<size_t>& freeGuards() {
    static auto* free = new std::vector<size_t>; // never destroyed: inputs may outlive statics
    return *free;
}

// Maps the pages of these bytes of a mapping in one call, where the system has one:
// cheaper than a fault for each few of them as a read meets them. Pages past the end of
// a file cut short are left alone: a read of them still marks the input.
void populate(ByteView bytes) {
#ifdef MADV_POPULATE_READ
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(bytes.data()) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(bytes.end());
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
#else
    (void)bytes;
#endif
}

// Calls visit(begin, end) for every input mapping large enough to be dropped.
template <typename Visit>
void forEachLargeInput(Visit&& visit) {
    auto& all = guards();
    const size_t count = guardCount.load();
    for (size_t i = 0; i < count; ++i) {
        const uintptr_t begin = all[i].begin.load();
        const uintptr_t end = all[i].end.load();
        if (end - begin >= kReleaseFrom)
            visit(begin, end);
    }
}

// Drops the process's mappings of the pages of every large input; the bytes stay
// readable, a page read again being mapped again from its file (or, past the end of a
// file cut short, from zeros again).
void releaseInputPages() {
    forEachLargeInput([](uintptr_t begin, uintptr_t end) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    });
}

bool anyInputPagesToRelease() {
    bool any = false;
    forEachLargeInput([&](uintptr_t, uintptr_t) { any = true; });
    return any;
}

size_t addGuard(const void* at, size_t size) {
    auto& all = guards();
    if (!freeGuards().empty()) {
        const size_t i = freeGuards().back();
        freeGuards().pop_back();
        all[i].faulted = false;
        all[i].begin = reinterpret_cast<uintptr_t>(at);
        all[i].end = reinterpret_cast<uintptr_t>(at) + size;
        return i;
    }
    Guard& g = all.emplace_back();
    g.begin = reinterpret_cast<uintptr_t>(at);
    g.end = reinterpret_cast<uintptr_t>(at) + size;
    guardCount = all.size();
    return all.size() - 1;
}

// --- The temporary files that an ending signal removes ----------------------------
//
// The output and the report are written at the same time, each into its own temporary.

constexpr size_t kTemporarySlots = 4;
std::array<std::atomic<const char*>, kTemporarySlots> temporariesToRemove{};

// Names the temporary for the handler; -1 when every slot is taken (never, for the two
// files a run writes).
int registerTemporary(const char* path) {
    for (size_t i = 0; i < kTemporarySlots; ++i) {
        const char* free = nullptr;
        if (temporariesToRemove[i].compare_exchange_strong(free, path))
            return static_cast<int>(i);
    }
    return -1;
}

void unregisterTemporary(int slot) {
    if (slot >= 0)
        temporariesToRemove[static_cast<size_t>(slot)] = nullptr;
}

// Signals are held off while the temporary is created and named for the handler, so
// that a signal in between cannot leave it behind, nor remove a file that was not ours.
class SignalBlock {
public:
    SignalBlock() {
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGBUS);
        sigdelset(&all, SIGSEGV);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

void removeTemporary() {
    for (const auto& slot : temporariesToRemove)
        if (const char* path = slot.load())
            ::unlink(path);
}

void onEndingSignal(int signal) {
    int saved = errno;
    removeTemporary();
    // Installed with SA_RESETHAND and SA_NODEFER: raising it again ends the program as
    // the signal itself would, with the status a shell expects (130 for Ctrl-C).
    ::raise(signal);
    errno = saved;
}

void onBusError(int signal, siginfo_t* info, void*) {
    int saved = errno;
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    auto& all = guards();
    const size_t count = guardCount.load();
    for (size_t i = 0; i < count; ++i) {
        Guard& g = all[i];
        if (at >= g.begin.load() && at < g.end.load()) {
            const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
            void* start = reinterpret_cast<void*>(at & ~(page - 1));
            if (::mmap(start, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
                g.faulted = true;
                errno = saved;
                return;
            }
            break;
        }
    }
    // Not one of ours: end as the signal would, without leaving the temporary.
    removeTemporary();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    errno = saved;
}


bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a path leads to, symbolic links followed one by one, so that the output
// replaces the link's target in the target's folder. A dangling link leads to the file
// it names, which the output then creates.
std::string followLinks(const std::string& path) {
    std::string at = path;
    for (int depth = 0; depth < kLinkDepth; ++depth) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0)
            return at;
        link.resize(static_cast<size_t>(n));
        at = link.empty() || link[0] == '/' || at.find('/') == std::string::npos ? link : folderOf(at) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

// A name beside `target` that no file has: ".<name>.<16 hex digits>.tmp", with the
// name cut short where the whole would pass the folder's limit on a name's length.
std::string temporaryName(const std::string& folder, const std::string& name, uint64_t random) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = 255;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(random));
    const size_t fixed = 1 + std::strlen(suffix);
    std::string kept = name;
    if (kept.size() + fixed > static_cast<size_t>(limit)) {
        kept.resize(static_cast<size_t>(limit) > fixed ? static_cast<size_t>(limit) - fixed : 0);
        // Not in the middle of a character of several bytes.
        while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0) == 0x80)
            kept.pop_back();
        if (!kept.empty() && static_cast<unsigned char>(kept.back()) >= 0xC0)
            kept.pop_back();
    }
    return (folder == "/" ? "" : folder) + "/." + kept + suffix;
}

} // namespace

FileInfo inspectFile(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    return infoOf(st);
}

bool pathExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool namesSameFile(const std::string& a, const std::string& b) {
    const FileInfo first = inspectFile(a);
    const FileInfo second = inspectFile(b);
    if (first.kind != FileKind::missing || second.kind != FileKind::missing)
        return first.kind != FileKind::missing && second.kind != FileKind::missing &&
               first.identity == second.identity;
    // Neither is there yet: the same name in the same folder, once links are followed.
    const std::string targetA = followLinks(a);
    const std::string targetB = followLinks(b);
    if (targetA.empty() || targetB.empty() || baseOf(targetA) != baseOf(targetB))
        return false;
    const FileInfo folderA = inspectFile(folderOf(targetA));
    const FileInfo folderB = inspectFile(folderOf(targetB));
    return folderA.kind == FileKind::folder && folderB.kind == FileKind::folder &&
           folderA.identity == folderB.identity;
}

std::optional<FileIdentity> standardOutputIdentity() {
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) != 0)
        return std::nullopt;
    return infoOf(st).identity;
}

std::shared_ptr<const InputFile> InputFile::open(const std::string& path) {
    std::shared_ptr<InputFile> file(new InputFile());
    file->path_ = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        failOpen(path, errno);
    if (S_ISDIR(st.st_mode))
        failOpen(path, EISDIR);
    // A device, a pipe or a socket could be read forever, or block: nothing is read.
    if (!S_ISREG(st.st_mode))
        failNotRegular(path);
    // Without blocking, in case a pipe took the file's place since it was looked at.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        failOpen(path, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        failOpen(path, errno);
    if (!S_ISREG(st.st_mode))
        failNotRegular(path);
    file->info_ = infoOf(st);
    if (st.st_size == 0)
        return file;
    if (static_cast<uint64_t>(st.st_size) > SIZE_MAX)
        failTooLarge(path);
    const size_t size = static_cast<size_t>(st.st_size);

    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at != MAP_FAILED) {
        ::madvise(at, size, MADV_WILLNEED);
        file->data_ = static_cast<const uint8_t*>(at);
        file->size_ = size;
        file->mapped_ = true;
        file->guard_ = addGuard(at, size);
        return file; // the mapping lives on without its descriptor
    }
    // A file that cannot be mapped is read whole.
    ::fcntl(fd, F_SETFL, 0);
    file->read_ = readWhole(path, size, [&](uint8_t* to, size_t most) -> size_t {
        for (;;) {
            const ssize_t n = ::read(fd, to, most);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno != EINTR)
                failRead(path, std::strerror(errno));
        }
    });
    file->data_ = file->read_.data();
    file->size_ = file->read_.size();
    return file;
}

// A step maps at most this many bytes: the thread is told to stop between steps.
constexpr size_t kPrefetchStep = 1 << 18;
// Fewer bytes than this cost less to meet unmapped than a thread costs to start.
constexpr size_t kPrefetchFrom = 1 << 20;

namespace {

// Maps the pages of the ranges in order, until told to stop.
void mapAhead(const std::vector<PageRange>& ranges, const std::atomic<bool>& stop) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    // The stretches mapped last, one for each of the few files the ranges take turns in;
    // a range inside one costs nothing, one right after it extends it.
    struct Stretch {
        uintptr_t from = 0, to = 0;
    };
    std::array<Stretch, 4> mapped{};
    size_t oldest = 0;
    for (const PageRange& range : ranges) {
        uintptr_t at = reinterpret_cast<uintptr_t>(range.bytes.data()) & ~(page - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(range.bytes.end());
        const uintptr_t fileEnd = std::max(reinterpret_cast<uintptr_t>(range.within.end()), end);
        while (at < end) {
            Stretch* holding = nullptr;
            for (Stretch& s : mapped)
                if (at >= s.from && at <= s.to)
                    holding = &s;
            if (holding && at < holding->to) {
                at = holding->to;
                continue;
            }
            if (stop.load(std::memory_order_relaxed))
                return;
            const uintptr_t step = std::min<uintptr_t>(kPrefetchStep, fileEnd - at);
            populate(ByteView(reinterpret_cast<const uint8_t*>(at), step));
            if (!holding) {
                holding = &mapped[oldest];
                oldest = (oldest + 1) % mapped.size();
                holding->from = at;
            }
            holding->to = at + step;
            at = holding->to;
        }
    }
}

} // namespace

// One thread for each `add`, so that an input's pages are mapped while the run goes on
// to the next one, and the next one's alongside.
struct PagePrefetcher::System {
    struct Worker {
        std::vector<PageRange> ranges;
        std::atomic<bool> done{false};
        std::thread thread;
    };
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<Worker>> workers;

    void joinAll() {
        for (auto& worker : workers)
            worker->thread.join();
        workers.clear();
    }
};

PagePrefetcher::PagePrefetcher() : system_(std::make_unique<System>()) {}

void PagePrefetcher::add(std::vector<PageRange> ranges) {
#ifdef MADV_POPULATE_READ
    size_t total = 0;
    for (const PageRange& range : ranges)
        total += range.bytes.size();
    if (total < kPrefetchFrom)
        return;
    // Those that are done give their threads back.
    auto& workers = system_->workers;
    for (auto& worker : workers)
        if (worker->done)
            worker->thread.join();
    workers.erase(std::remove_if(workers.begin(), workers.end(), [](const auto& w) { return !w->thread.joinable(); }),
                  workers.end());
    auto worker = std::make_unique<System::Worker>();
    worker->ranges = std::move(ranges);
    // The thread holds off every signal: the run's own thread takes them.
    SignalBlock block;
    try {
        worker->thread = std::thread([w = worker.get(), stop = &system_->stop] {
            mapAhead(w->ranges, *stop);
            w->done = true;
        });
    } catch (const std::system_error&) {
        return; // no thread to spare: the reads map the pages
    }
    workers.push_back(std::move(worker));
#else
    (void)ranges;
#endif
}

void PagePrefetcher::finish() { system_->joinAll(); }

PagePrefetcher::~PagePrefetcher() {
    system_->stop = true;
    system_->joinAll();
}

InputFile::~InputFile() {
    if (!mapped_)
        return;
    Guard& g = guards()[guard_];
    g.begin = 0;
    g.end = 0;
    ::munmap(const_cast<uint8_t*>(data_), size_);
    freeGuards().push_back(guard_);
}

bool InputFile::cutShort() const { return mapped_ && guards()[guard_].faulted.load(); }

namespace {

// Where the output goes: the file that `path` leads to when that is a file, or would
// be one; empty for a device, a pipe or a socket, which are written through the path
// itself (whose links only the system can follow: /dev/stdout leads to a pipe that has
// no name). Throws SaveError when the path cannot take the output.
std::string outputTarget(const std::string& path) {
    const FileInfo info = inspectFile(path);
    checkOutputKind(path, info);
    if (info.kind == FileKind::characterDevice || info.kind == FileKind::pipe)
        return {};
    if (path.back() == '/')
        throw SaveError(format("Cannot write %s: a file name cannot end in \"/\".", {path}));
    std::string target = followLinks(path);
    if (target.empty())
        failWrite(path, errno);
    if (info.kind == FileKind::missing)
        checkTargetFolder(path, inspectFile(folderOf(target)));
    return target;
}

} // namespace

void checkOutputPath(const std::string& path) { outputTarget(path); }

// What one output holds on this system: its descriptor, its place among the temporaries
// an ending signal removes, and the pieces that the next gathering write sends.
struct OutputFile::System {
    explicit System(const std::string& owner) : path(owner) {}

    [[noreturn]] void fail(int error) const { failWrite(path, std::strerror(error ? error : EIO)); }
    void flush();
    // Adds bytes that stay valid until the next flush to what it sends.
    void queue(ByteView bytes);
    // Sends what is queued from `first` on through a buffer of the process's own.
    void writeThroughMemory(size_t first);
    // Starts writing out to the disk what was written since the last start.
    void startWriteback();

    const std::string& path; // the owner's, as given, for messages
    int fd = -1;
    int slot = -1;
    bool releasesInputs = false; // the owner's commit drops the inputs' pages meanwhile
    // Set when the temporary will be renamed over an existing file on ext2/3/4 or btrfs.
    // Those start writing the whole new file out inside such a rename (so that a crash
    // cannot leave the old name holding an empty file), and the rename waits for that
    // start. Each batch is started as soon as it is written instead: the disk works while
    // the rest is written, and the rename has little left to start. Elsewhere (a FAT
    // stick, say) nothing would be written out that early, and a start would only make
    // the run wait for a slow disk.
    bool startsWriteback = false;
    uint64_t written = 0;      // bytes of the file written so far
    uint64_t handedToDisk = 0; // of those, the ones whose writing out has been started
    Bytes buffer;                  // what `write` was given, kept until the next flush
    std::vector<ByteView> pending; // what the next flush sends, in order
    size_t pendingBytes = 0;
};

OutputFile::OutputFile(const std::string& path) : path_(path), system_(std::make_unique<System>(path_)) {
    target_ = outputTarget(path);
    if (target_.empty()) {
        // A terminal, /dev/null, a pipe: written into as a shell's ">" would.
        system_->fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
        if (system_->fd < 0)
            failWrite(path, errno);
        return;
    }

    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string folder = folderOf(target_);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string name = temporaryName(folder, baseOf(target_), random());
        SignalBlock block;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            continue;
        }
        system_->fd = fd;
        system_->startsWriteback = writtenOutAtRename(fd, target_);
        temporary_ = std::move(name);
        system_->slot = registerTemporary(temporary_.c_str());
        return;
    }
    failWrite(path, error);
}

OutputFile::~OutputFile() {
    if (system_->fd >= 0)
        ::close(system_->fd);
    if (!temporary_.empty()) {
        SignalBlock block;
        ::unlink(temporary_.c_str());
        unregisterTemporary(system_->slot);
    }
}

// The pieces go out in large writes, so that the page cache holds the output in large
// folios: one that holds it in thousands of small ones is slow to write out and free when
// the rename replaces an old file.
void OutputFile::System::flush() {
    std::vector<iovec> pieces;
    pieces.reserve(std::min<size_t>(pending.size(), IOV_MAX));
    size_t first = 0;
    size_t skip = 0; // bytes of pending[first] already written
    while (first < pending.size()) {
        pieces.clear();
        for (size_t i = first; i < pending.size() && pieces.size() < IOV_MAX; ++i) {
            const size_t from = i == first ? skip : 0;
            pieces.push_back(iovec{const_cast<uint8_t*>(pending[i].data() + from), pending[i].size() - from});
        }
        ssize_t n = ::writev(fd, pieces.data(), static_cast<int>(pieces.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EFAULT) {
            // An input cut short under its mapping: the system will not read past its
            // end, so the rest goes through memory, where those pages read as zeros and
            // mark the input changed.
            pending[first] = ByteView(pending[first].data() + skip, pending[first].size() - skip);
            writeThroughMemory(first);
            break;
        }
        if (n <= 0)
            fail(n == 0 ? EIO : errno);
        written += static_cast<uint64_t>(n);
        for (size_t done = static_cast<size_t>(n); done > 0;) {
            const size_t step = std::min(done, pending[first].size() - skip);
            skip += step;
            done -= step;
            if (skip == pending[first].size()) {
                ++first;
                skip = 0;
            }
        }
    }
    pending.clear();
    pendingBytes = 0;
    buffer.clear();
    startWriteback();
}

void OutputFile::System::startWriteback() {
#ifdef SYNC_FILE_RANGE_WRITE
    if (!startsWriteback || written == handedToDisk)
        return;
    // Only a start, which waits for nothing: a failure to write out shows at the rename
    // or later, as it would without it, so its result tells nothing to act on.
    (void)::sync_file_range(fd, static_cast<off_t>(handedToDisk), static_cast<off_t>(written - handedToDisk),
                            SYNC_FILE_RANGE_WRITE);
    handedToDisk = written;
#endif
}

void OutputFile::System::writeThroughMemory(size_t first) {
    Bytes bounce;
    for (size_t i = first; i < pending.size(); ++i) {
        const uint8_t* at = pending[i].data();
        for (size_t left = pending[i].size(); left > 0;) {
            const size_t step = std::min(left, kBounceSize);
            bounce.assign(at, at + step);
            if (!writeAll(fd, bounce.data(), bounce.size()))
                fail(errno);
            written += step;
            at += step;
            left -= step;
        }
    }
}

void OutputFile::System::queue(ByteView bytes) {
    if (!pending.empty() && pending.back().end() == bytes.data())
        pending.back() = ByteView(pending.back().data(), pending.back().size() + bytes.size());
    else
        pending.push_back(bytes);
    pendingBytes += bytes.size();
}

void OutputFile::write(ByteView bytes) {
    if (bytes.empty())
        return;
    System& out = *system_;
    if (out.buffer.capacity() < kBufferSize)
        out.buffer.reserve(kBufferSize);
    if (out.buffer.size() + bytes.size() > kBufferSize)
        out.flush();
    if (bytes.size() > kBufferSize) {
        if (!writeAll(out.fd, bytes.data(), bytes.size()))
            out.fail(errno);
        out.written += bytes.size();
        out.startWriteback();
        return;
    }
    // Never past the capacity reserved above: the pieces queued so far point into it.
    const size_t at = out.buffer.size();
    out.buffer.insert(out.buffer.end(), bytes.begin(), bytes.end());
    out.queue(ByteView(out.buffer.data() + at, bytes.size()));
    if (out.pendingBytes >= kBatchSize)
        out.flush();
}

void OutputFile::writeKept(ByteView bytes) {
    if (bytes.empty())
        return;
    System& out = *system_;
    out.queue(bytes);
    if (out.pendingBytes >= kBatchSize || out.pending.size() >= kMaxPieces)
        out.flush();
}

void OutputFile::copy(const InputFile&, ByteView bytes) {
    // The write reads every page of them from the mapping: mapped in one go they cost
    // less than a fault for every few (and no more memory: once written from, the
    // mapping holds them all the same).
    if (bytes.size() >= kPopulateFrom)
        populate(bytes);
    writeKept(bytes); // the mapping stays until the commit
}

void OutputFile::complete() {
    if (complete_)
        return;
    system_->flush();
    // A replaced output keeps the permissions it had. (No fsync: on the common Linux
    // file systems a rename over an existing file already orders the new data before
    // the rename, and forcing it to the disk would cost more than the merge.)
    struct stat old;
    if (!temporary_.empty() && ::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(system_->fd, old.st_mode & 07777);
    int fd = system_->fd;
    system_->fd = -1;
    complete_ = true;
    if (::close(fd) != 0 && errno != EINTR)
        system_->fail(errno);
}

void OutputFile::commit() {
    complete();
    if (temporary_.empty())
        return;
    // The rename waits for the system to free the blocks of the file it replaces: time
    // in which another thread can drop the inputs' pages, which the exit would otherwise
    // drop one by one. That thread holds off every signal, so that an ending signal
    // meets this one, which removes the temporary.
    std::thread releaser;
    if (system_->releasesInputs && anyInputPagesToRelease()) {
        SignalBlock block;
        try {
            releaser = std::thread(releaseInputPages);
        } catch (const std::system_error&) {
            // No thread to spare: the exit drops them.
        }
    }
    const int renamed = ::rename(temporary_.c_str(), target_.c_str());
    const int error = errno;
    if (releaser.joinable())
        releaser.join();
    if (renamed != 0) {
        if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
            failFolder(path_);
        system_->fail(error);
    }
    SignalBlock block;
    unregisterTemporary(system_->slot);
    temporary_.clear();
}

void OutputFile::commitReleasingInputs() {
    system_->releasesInputs = true;
    commit();
}

void installSignalHandlers() {
    // Once: a second call would take the first one's handlers for the caller's choice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // A program that ends through exit() while a temporary is open removes it too.
    std::atexit(removeTemporary);

    // A full disk or a file size limit fails the write with "File too large" instead.
    std::signal(SIGXFSZ, SIG_IGN);

    struct sigaction ending {};
    ending.sa_handler = onEndingSignal;
    ending.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&ending.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
        struct sigaction before {};
        // One that the caller chose to ignore (a job started in the background) stays
        // ignored.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &ending, nullptr);
    }

    struct sigaction bus {};
    bus.sa_sigaction = onBusError;
    bus.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&bus.sa_mask);
    sigaction(SIGBUS, &bus, nullptr);
}

} // namespace torvanel
