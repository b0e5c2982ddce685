// The file layer on Windows. Paths are UTF-8 in the program and UTF-16 for the system,
// whose wide-character calls take any name whatever the code page.
#include "files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <vector>
#include <functional>
#include <new>
#include <random>

#include <windows.h>

#include "files_shared.h"
#include "format.h"

namespace torvanel {

namespace {

constexpr size_t kWriteBufferSize = 1 << 22;
// ReadFile and WriteFile move at most a DWORD's worth at a time.
constexpr DWORD kChunk = 1u << 30;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr size_t kNameLimit = 255; // UTF-16 units in one name, on every common file system

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The system's own words for an error, without the full stop and line break that end them.
std::string errorText(DWORD error) {
    wchar_t* text = nullptr;
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text ? text : L"", n);
    if (text)
        ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "system error " + std::to_string(error);
    return narrow(message);
}

// The text an input that is a folder gives, worded as on every other system.
constexpr const char* kIsAFolder = "Is a directory";

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE && h != nullptr)
            ::CloseHandle(h);
    }
    explicit operator bool() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool hasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

std::string folderOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return hasDrive(path) ? path.substr(0, 2) : ".";
    // The root keeps its separator: "\", "C:\".
    if (at == 0 || (at == 2 && hasDrive(path)))
        return path.substr(0, at + 1);
    return path.substr(0, at);
}

std::string baseOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return hasDrive(path) ? path.substr(2) : path;
    return path.substr(at + 1);
}

// The path as the system takes it: whole, with NUL, CON and the like turned into the
// devices they name ("\\.\NUL").
std::wstring fullPath(const std::wstring& path) {
    DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    n = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(n);
    return full;
}

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t n = std::wcslen(prefix);
    return text.size() >= n && ::CompareStringOrdinal(text.data(), static_cast<int>(n), prefix, static_cast<int>(n), TRUE) == CSTR_EQUAL;
}

bool inDeviceNamespace(const std::wstring& full) {
    return startsWithNoCase(full, L"\\\\.\\") || startsWithNoCase(full, L"//./");
}

bool isNamedPipe(const std::wstring& full) {
    return startsWithNoCase(full, L"\\\\.\\pipe\\") || startsWithNoCase(full, L"//./pipe/");
}

int64_t nanosecondsOf(const FILETIME& time) {
    // 100-nanosecond steps since 1601, moved to 1970 first so that nanoseconds fit.
    const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

// A device or a pipe has no file index: it is known by its name, whatever its case
// ("\\.\NUL", "\\.\pipe\x"), so that NUL and CON are two things, and nul is NUL.
FileIdentity identityOfName(std::wstring full) {
    std::transform(full.begin(), full.end(), full.begin(), [](wchar_t c) { return std::towupper(c); });
    return {UINT64_MAX, std::hash<std::wstring>()(full)};
}

FileInfo infoOf(HANDLE h, const std::wstring& full) {
    FileInfo info;
    switch (::GetFileType(h)) {
    case FILE_TYPE_CHAR:
        info.kind = FileKind::characterDevice;
        info.identity = identityOfName(full);
        return info;
    case FILE_TYPE_PIPE:
        info.kind = FileKind::pipe;
        info.identity = identityOfName(full);
        return info;
    default:
        break;
    }
    // A drive or a volume itself ("\\.\C:", "\\.\PhysicalDrive0"), not a file on it.
    if (inDeviceNamespace(full) && full.find_first_of(L"\\/", 4) == std::wstring::npos) {
        info.kind = FileKind::blockDevice;
        return info;
    }
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(h, &about)) {
        info.kind = FileKind::regular;
        return info;
    }
    info.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::folder : FileKind::regular;
    info.identity = {about.dwVolumeSerialNumber,
                     static_cast<uint64_t>(about.nFileIndexHigh) << 32 | about.nFileIndexLow};
    info.size = static_cast<uint64_t>(about.nFileSizeHigh) << 32 | about.nFileSizeLow;
    info.modified = nanosecondsOf(about.ftLastWriteTime);
    FILE_BASIC_INFO basic;
    if (::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        info.statusChanged = nanosecondsOf(FILETIME{static_cast<DWORD>(basic.ChangeTime.LowPart),
                                                    static_cast<DWORD>(basic.ChangeTime.HighPart)});
    return info;
}

// --- Mappings that a failing or shrinking file cannot turn into a crash ------------
//
// Reading a page of a view whose file can no longer give it (a network drive gone, a
// medium removed, a file cut short behind the system's back) raises an exception. The
// handler puts zeros in place of the whole view and marks its file changed, so the read
// goes on, and the run reports the change before it replaces anything.

struct Guard {
    uintptr_t begin = 0;
    uintptr_t end = 0;
    FileIdentity identity;
    bool faulted = false;
    bool inMemory = false; // the view became memory of the process, which is freed, not unmapped
    bool lost = false;     // the view is gone and nothing took its place
};

// A deque: growing it never moves the guards the handler may be reading.
std::deque<Guard>& guards() {
    static std::deque<Guard> all;
    return all;
}

// Guards whose view is gone, for the next views to take: opening an input costs the same
// however many were opened before. The handler never reads this list.
std::vector<size_t>& freeGuards() {
    static auto* free = new std::vector<size_t>; // never destroyed: inputs may outlive statics
    return *free;
}

size_t addGuard(const void* at, size_t size, FileIdentity identity) {
    auto& all = guards();
    size_t i = all.size();
    if (!freeGuards().empty()) {
        i = freeGuards().back();
        freeGuards().pop_back();
    } else {
        all.emplace_back();
    }
    all[i] = Guard{};
    all[i].begin = reinterpret_cast<uintptr_t>(at);
    all[i].end = reinterpret_cast<uintptr_t>(at) + size;
    all[i].identity = identity;
    return i;
}

// Puts memory of the process at the view's own address, so that every view of the
// input's bytes stays valid: zeros, or a copy of the view's bytes.
bool moveIntoMemory(Guard& g, bool keepBytes) {
    void* base = reinterpret_cast<void*>(g.begin);
    const size_t size = g.end - g.begin;
    Bytes copy;
    if (keepBytes)
        copy.assign(reinterpret_cast<const uint8_t*>(g.begin), reinterpret_cast<const uint8_t*>(g.end));
    if (g.inMemory) // reading it for the copy found it failing: it is zeros already
        return true;
    if (!::UnmapViewOfFile(base))
        return false;
    void* at = ::VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, keepBytes ? PAGE_READWRITE : PAGE_READONLY);
    if (at != base) {
        if (at)
            ::VirtualFree(at, 0, MEM_RELEASE);
        g.lost = true;
        return false;
    }
    g.inMemory = true;
    if (keepBytes) {
        std::memcpy(at, copy.data(), size);
        DWORD old;
        ::VirtualProtect(at, size, PAGE_READONLY, &old);
    }
    return true;
}

LONG CALLBACK onFault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
        record->NumberParameters < 2 || record->ExceptionInformation[0] != 0) // reads only
        return EXCEPTION_CONTINUE_SEARCH;
    const uintptr_t at = record->ExceptionInformation[1];
    for (Guard& g : guards()) {
        if (at >= g.begin && at < g.end && !g.inMemory) {
            if (!moveIntoMemory(g, false))
                break;
            g.faulted = true;
            return EXCEPTION_CONTINUE_EXECUTION;
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// --- The temporary files that Ctrl-C or a closed window removes --------------------
//
// The console's events arrive on a thread of their own. The lock keeps the handler and
// the main thread from meeting halfway: a temporary is named here as it is created, and
// the handler, once it holds the lock, ends the process before the main thread could
// rename what it removed. The output and the report are written at the same time, each
// into its own temporary.

SRWLOCK temporaryLock = SRWLOCK_INIT;
constexpr size_t kTemporarySlots = 4;
std::wstring temporariesToRemove[kTemporarySlots];

// Under the lock: names the temporary for the handler; -1 when every slot is taken
// (never, for the two files a run writes).
int registerTemporary(std::wstring path) {
    for (size_t i = 0; i < kTemporarySlots; ++i) {
        if (temporariesToRemove[i].empty()) {
            temporariesToRemove[i] = std::move(path);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void unregisterTemporary(int slot) {
    if (slot >= 0)
        temporariesToRemove[static_cast<size_t>(slot)].clear();
}

void removeTemporaries() {
    for (const std::wstring& path : temporariesToRemove)
        if (!path.empty())
            ::DeleteFileW(path.c_str()); // opened for deleting: gone when the process is
}

struct TemporaryLock {
    TemporaryLock() { ::AcquireSRWLockExclusive(&temporaryLock); }
    ~TemporaryLock() { ::ReleaseSRWLockExclusive(&temporaryLock); }
};

BOOL WINAPI onConsoleEvent(DWORD) {
    ::AcquireSRWLockExclusive(&temporaryLock);
    removeTemporaries();
    // Every event ends the program, Ctrl-C, Ctrl-Break and a closed window alike, with the
    // status that tells a shell it was interrupted.
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

LONG WINAPI onCrash(EXCEPTION_POINTERS*) {
    // Not one of ours: the process ends as it would, without leaving the temporary.
    if (::TryAcquireSRWLockExclusive(&temporaryLock)) {
        removeTemporaries();
        ::ReleaseSRWLockExclusive(&temporaryLock);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

bool writeAll(HANDLE h, const uint8_t* data, size_t size, DWORD& error) {
    while (size > 0) {
        DWORD n = 0;
        if (!::WriteFile(h, data, static_cast<DWORD>(std::min<size_t>(size, kChunk)), &n, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (n == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A name beside the target that no file has: ".<name>.<16 hex digits>.tmp", with the
// name cut short where the whole would pass the limit on a name's length.
std::wstring temporaryName(const std::string& folder, const std::string& name, uint64_t random) {
    wchar_t suffix[24];
    std::swprintf(suffix, 24, L".%016llx.tmp", static_cast<unsigned long long>(random));
    const size_t fixed = 1 + std::wcslen(suffix);
    std::wstring kept = wide(name);
    if (kept.size() + fixed > kNameLimit) {
        kept.resize(kNameLimit - fixed);
        // Not between the two halves of a character outside the basic plane.
        if (!kept.empty() && kept.back() >= 0xD800 && kept.back() < 0xDC00)
            kept.pop_back();
    }
    std::wstring at = wide(folder);
    if (!at.empty() && at.back() != L'\\' && at.back() != L'/' && at.back() != L':')
        at += L'\\';
    return at + L"." + kept + suffix;
}

// Where the output goes: the file that `path` leads to when that is a file, or would
// be one; empty for a device or a pipe, which are written through the path itself.
// Throws SaveError when the path cannot take the output.
std::string outputTarget(const std::string& path) {
    const FileInfo info = inspectFile(path);
    checkOutputKind(path, info);
    const std::wstring name = wide(path);
    if (info.kind == FileKind::characterDevice || info.kind == FileKind::pipe || inDeviceNamespace(fullPath(name)))
        return {};
    if (isSeparator(path.back()))
        throw SaveError(format("Cannot write %s: a file name cannot end in \"%s\".", {path, path.substr(path.size() - 1)}));

    std::string target = path;
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A symbolic link stays a link: its target is replaced, in the target's folder.
        if (info.kind == FileKind::missing)
            throw SaveError(format("Cannot write %s: it is a link to a file that does not exist.", {path}));
        Handle h(::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        std::wstring final(32768, L'\0');
        DWORD n = h ? ::GetFinalPathNameByHandleW(h.h, final.data(), static_cast<DWORD>(final.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
                    : 0;
        if (n == 0 || n >= final.size())
            failWrite(path, errorText(::GetLastError()));
        final.resize(n);
        // "\\?\C:\folder\file" is "C:\folder\file"; a share keeps its long form.
        if (startsWithNoCase(final, L"\\\\?\\") && final.size() > 6 && final[5] == L':')
            final.erase(0, 4);
        target = narrow(final);
    }
    if (info.kind == FileKind::missing) {
        checkTargetFolder(path, inspectFile(folderOf(target)));
    } else if (const DWORD kept = ::GetFileAttributesW(wide(target).c_str());
               kept != INVALID_FILE_ATTRIBUTES && (kept & FILE_ATTRIBUTE_READONLY)) {
        // Read-only is the owner's word that the file is not to be changed or replaced.
        throw SaveError(format("Cannot write %s: it is read-only.", {path}));
    }
    return target;
}

} // namespace

FileInfo inspectFile(const std::string& path) {
    if (path.empty())
        return {};
    const std::wstring name = wide(path);
    const std::wstring full = fullPath(name);
    if (isNamedPipe(full)) {
        // Opening a pipe, even only to look at it, would take one of its server's
        // connections: asking whether one is free does not.
        FileInfo info;
        if (::WaitNamedPipeW(full.c_str(), 1) || ::GetLastError() == ERROR_SEM_TIMEOUT) {
            info.kind = FileKind::pipe;
            info.identity = identityOfName(full);
        }
        return info;
    }
    // Opened for nothing but its attributes, which others' sharing modes never refuse;
    // a console (CON) opens only for reading or writing.
    Handle h(::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h && inDeviceNamespace(full))
        h.h = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h)
        return infoOf(h.h, full);
    // There, but not to be opened (its permissions, or the system's own files). A device
    // that does not open (CON in a process without a console) is not there at all.
    WIN32_FILE_ATTRIBUTE_DATA data;
    FileInfo info;
    if (inDeviceNamespace(full) || !::GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return info;
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::folder : FileKind::regular;
    info.size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    info.modified = nanosecondsOf(data.ftLastWriteTime);
    return info;
}

bool pathExists(const std::string& path) {
    if (path.empty())
        return false;
    // A link counts, even one whose target is gone; so does a device.
    return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
           inspectFile(path).kind != FileKind::missing;
}

bool namesSameFile(const std::string& a, const std::string& b) {
    const FileInfo first = inspectFile(a);
    const FileInfo second = inspectFile(b);
    const bool known = first.identity != FileIdentity{} && second.identity != FileIdentity{};
    if (first.kind != FileKind::missing && second.kind != FileKind::missing && known)
        return first.identity == second.identity;
    if ((first.kind == FileKind::missing) != (second.kind == FileKind::missing))
        return false;
    // Neither is there yet (or neither could be opened): the same name in the same
    // folder, as the system compares names, without regard to case and without the dots
    // and spaces that end a name, which it drops.
    const auto trimmed = [](std::wstring name) {
        while (!name.empty() && (name.back() == L'.' || name.back() == L' '))
            name.pop_back();
        return name;
    };
    const std::string fullA = narrow(fullPath(wide(a)));
    const std::string fullB = narrow(fullPath(wide(b)));
    const std::wstring nameA = trimmed(wide(baseOf(fullA)));
    const std::wstring nameB = trimmed(wide(baseOf(fullB)));
    if (nameA.empty() || ::CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                                                static_cast<int>(nameB.size()), TRUE) != CSTR_EQUAL)
        return false;
    const FileInfo folderA = inspectFile(folderOf(fullA));
    const FileInfo folderB = inspectFile(folderOf(fullB));
    if (folderA.kind != FileKind::folder || folderB.kind != FileKind::folder)
        return false;
    if (folderA.identity != FileIdentity{} && folderB.identity != FileIdentity{})
        return folderA.identity == folderB.identity;
    const std::wstring pathA = wide(folderOf(fullA)), pathB = wide(folderOf(fullB));
    return ::CompareStringOrdinal(pathA.data(), static_cast<int>(pathA.size()), pathB.data(),
                                  static_cast<int>(pathB.size()), TRUE) == CSTR_EQUAL;
}

std::optional<FileIdentity> standardOutputIdentity() {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr || ::GetFileType(out) != FILE_TYPE_DISK)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(out, &about))
        return std::nullopt;
    return FileIdentity{about.dwVolumeSerialNumber,
                        static_cast<uint64_t>(about.nFileIndexHigh) << 32 | about.nFileIndexLow};
}

std::shared_ptr<const InputFile> InputFile::open(const std::string& path) {
    std::shared_ptr<InputFile> file(new InputFile());
    file->path_ = path;
    const std::wstring name = wide(path);
    const std::wstring full = fullPath(name);
    // A pipe or a device could be read forever, or block: nothing is read.
    if (isNamedPipe(full))
        failNotRegular(path);
    // Others may go on reading, writing or renaming it: a change shows in `changed`.
    Handle h(::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                           nullptr));
    if (!h) {
        const DWORD error = ::GetLastError();
        FileKind kind = inspectFile(path).kind;
        if (kind == FileKind::folder)
            failOpen(path, kIsAFolder);
        if (kind != FileKind::missing && kind != FileKind::regular)
            failNotRegular(path);
        failOpen(path, errorText(error));
    }
    file->info_ = infoOf(h.h, full);
    if (file->info_.kind != FileKind::regular)
        failNotRegular(path);
    if (file->info_.size == 0)
        return file;
    if (file->info_.size > SIZE_MAX)
        failTooLarge(path);
    const size_t size = static_cast<size_t>(file->info_.size);

    Handle mapping(::CreateFileMappingW(h.h, nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (mapping) {
        void* at = ::MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
        if (at) {
            file->data_ = static_cast<const uint8_t*>(at);
            file->size_ = size;
            file->mapped_ = true;
            file->guard_ = addGuard(at, size, file->info_.identity);
            return file; // the view lives on without either handle
        }
    }
    // A file that cannot be mapped is read whole.
    file->read_ = readWhole(path, size, [&](uint8_t* to, size_t most) -> size_t {
        DWORD n = 0;
        if (!::ReadFile(h.h, to, static_cast<DWORD>(std::min<size_t>(most, kChunk)), &n, nullptr))
            failRead(path, errorText(::GetLastError()));
        return n;
    });
    file->data_ = file->read_.data();
    file->size_ = file->read_.size();
    return file;
}

// Pages are mapped as the reads meet them.
struct PagePrefetcher::System {};

PagePrefetcher::PagePrefetcher() = default;

PagePrefetcher::~PagePrefetcher() = default;

void PagePrefetcher::add(std::vector<PageRange>) {}

void PagePrefetcher::finish() {}

InputFile::~InputFile() {
    if (!mapped_)
        return;
    Guard& g = guards()[guard_];
    void* base = const_cast<uint8_t*>(data_);
    if (g.inMemory)
        ::VirtualFree(base, 0, MEM_RELEASE);
    else if (!g.lost)
        ::UnmapViewOfFile(base);
    g = Guard{};
    freeGuards().push_back(guard_);
}

bool InputFile::cutShort() const { return mapped_ && guards()[guard_].faulted; }

void checkOutputPath(const std::string& path) {
    const std::string target = outputTarget(path);
    if (target.empty())
        return;
    // A file that another program holds open without letting it be replaced (as most
    // programs open files) is found now, before anything is read, not after the merge.
    Handle h(::CreateFileW(wide(target).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                           nullptr));
    if (!h && ::GetLastError() == ERROR_SHARING_VIOLATION)
        failWrite(path, errorText(ERROR_SHARING_VIOLATION));
}

// What one output holds on this system: its handle, its place among the temporaries the
// console's handler removes, and the bytes that the next large write sends.
struct OutputFile::System {
    explicit System(const std::string& owner) : path(owner) {}

    [[noreturn]] void fail(DWORD error) const { failWrite(path, errorText(error)); }
    void flush();
    void writeDirectly(ByteView bytes);

    const std::string& path; // the owner's, as given, for messages
    HANDLE handle = INVALID_HANDLE_VALUE;
    int slot = -1;
    Bytes buffer;
};

OutputFile::OutputFile(const std::string& path) : path_(path), system_(std::make_unique<System>(path_)) {
    target_ = outputTarget(path);
    if (target_.empty()) {
        // NUL, the console, a pipe: written into as a shell's ">" would.
        HANDLE h = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            system_->fail(::GetLastError());
        system_->handle = h;
        return;
    }

    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string folder = folderOf(target_);
    const std::string base = baseOf(target_);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS); ++attempt) {
        std::wstring name = temporaryName(folder, base, random());
        TemporaryLock lock;
        // Shared for deleting, so that the console's handler can remove it while it is open.
        HANDLE h = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            error = ::GetLastError();
            continue;
        }
        system_->handle = h;
        temporary_ = narrow(name);
        system_->slot = registerTemporary(std::move(name));
        return;
    }
    system_->fail(error);
}

OutputFile::~OutputFile() {
    if (system_->handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(system_->handle);
    if (!temporary_.empty()) {
        TemporaryLock lock;
        ::DeleteFileW(wide(temporary_).c_str());
        unregisterTemporary(system_->slot);
    }
}

void OutputFile::System::writeDirectly(ByteView bytes) {
    DWORD error = 0;
    if (!writeAll(handle, bytes.data(), bytes.size(), error))
        fail(error);
}

// The output goes out in large writes: the system's cache then holds it in few large
// pieces, which it writes out and frees faster than thousands of small ones.
void OutputFile::System::flush() {
    if (!buffer.empty())
        writeDirectly(buffer);
    buffer.clear();
}

void OutputFile::write(ByteView bytes) {
    if (bytes.empty())
        return;
    System& out = *system_;
    if (out.buffer.capacity() < kWriteBufferSize)
        out.buffer.reserve(kWriteBufferSize);
    if (out.buffer.size() + bytes.size() > kWriteBufferSize)
        out.flush();
    if (bytes.size() >= kWriteBufferSize) {
        out.writeDirectly(bytes);
        return;
    }
    out.buffer.insert(out.buffer.end(), bytes.begin(), bytes.end());
}

// Bytes of a view are copied into the buffer like any others: the system has no
// gathering write for files that go through its cache.
void OutputFile::copy(const InputFile&, ByteView bytes) { write(bytes); }

void OutputFile::writeKept(ByteView bytes) { write(bytes); }

void OutputFile::complete() {
    if (complete_)
        return;
    system_->flush();
    HANDLE h = system_->handle;
    // The system does not order a file's data before its new name: without this, a
    // crash soon after the rename could leave the output's name on bytes never written.
    if (!temporary_.empty() && !::FlushFileBuffers(h))
        system_->fail(::GetLastError());
    system_->handle = INVALID_HANDLE_VALUE;
    complete_ = true;
    if (!::CloseHandle(h))
        system_->fail(::GetLastError());
}

void OutputFile::commit() {
    complete();
    if (temporary_.empty())
        return;

    const std::wstring target = wide(target_);
    const std::wstring temporary = wide(temporary_);
    const FileInfo old = inspectFile(target_);
    if (old.kind == FileKind::regular) {
        // A replaced output keeps its attributes (hidden, archive and the like).
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(temporary.c_str(),
                                 attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
        // The system refuses to replace a file that is mapped: an input that is also the
        // output moves into memory first, at the same place, so that nothing that views
        // its bytes notices.
        for (Guard& g : guards()) {
            if (g.end != 0 && !g.inMemory && !g.lost && g.identity == old.identity && !moveIntoMemory(g, true))
                throw SaveError(format("Cannot write %s: it is an input, which could not be moved into memory "
                                       "before being replaced.",
                                       {path_}));
        }
    }
    TemporaryLock lock;
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        if (inspectFile(target_).kind == FileKind::folder)
            failFolder(path_);
        system_->fail(error);
    }
    unregisterTemporary(system_->slot);
    temporary_.clear();
}

// Windows drops an exiting program's mappings quickly enough: nothing to do meanwhile.
void OutputFile::commitReleasingInputs() { commit(); }

void installSignalHandlers() {
    // A drive without its medium fails the call instead of asking in a message box that
    // would stop a batch run.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    ::AddVectoredExceptionHandler(1, onFault);
    ::SetUnhandledExceptionFilter(onCrash);
}

} // namespace torvanel
