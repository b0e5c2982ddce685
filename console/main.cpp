#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "files.h"
#include "mergerun.h"

#ifdef _WIN32
#include <windows.h>

#include "wildcards.h"
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace {

#if defined(__GLIBC__) && defined(__linux__)
// The heap grows by this much address space at a time, and its first stretch this long
// is asked to be held in huge pages.
constexpr size_t kHeapStep = 64 << 20;

// Memory the system hands out for the first time costs far more than the work done in
// it: each 4 KiB page is a fault of its own (on a virtual machine, about a millisecond a
// megabyte). A 2 MiB huge page is one fault, which took a twentieth of the time of the
// 512 small ones it stands for. Where the system gives huge pages only to memory that
// asks for them, the heap's first stretch asks; where it gives none, or has none free,
// the request changes nothing. The heap's last huge page in use may hold up to 2 MiB
// that the run never uses.
void askForHugePages() {
    ::mallopt(M_TOP_PAD, kHeapStep);
    // Any block the heap cannot hold yet makes it grow by the step now (one below the
    // threshold above, which would be mapped apart); freed, it stays in the heap for the
    // lists to take.
    void* block = std::malloc(1 << 20);
    if (!block)
        return;
    const uintptr_t huge = uintptr_t{2} << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
    const uintptr_t to = reinterpret_cast<uintptr_t>(::sbrk(0)) & ~(huge - 1);
    std::free(block);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
#endif

int run(std::vector<std::string> args) {
#ifdef __GLIBC__
    // Large blocks freed while the lists grow are kept for the next ones instead of
    // going back to the system and being handed out, and cleared, again; the process is
    // short-lived.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20); // the most it takes
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
#if defined(__GLIBC__) && defined(__linux__)
    askForHugePages();
#endif
    torvanel::installSignalHandlers();
    torvanel::Console console = torvanel::initConsole();
    return torvanel::runMerge(std::move(args), console, std::cerr, std::cin, torvanel::AfterRun::endsProcess);
}

} // namespace

#ifdef _WIN32
namespace {

std::string utf8(const wchar_t* text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back(); // the terminating zero
    return out;
}

std::wstring wide(const std::string& text) {
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.pop_back();
    return out;
}

std::optional<std::vector<std::string>> listFolder(const std::string& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileExW(wide(folder + "*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<std::string> names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(utf8(entry.cFileName));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// Started by a double-click or by dropping files on it, the program is the only one in
// its console, which closes with it: what it said would vanish before anyone read it.
// Started from a shell, the shell shares the console and nothing waits. A standard input
// that is not the console (redirected) cannot give the Enter, so nothing waits either.
bool ownsItsConsole() {
    DWORD processes[2];
    DWORD mode = 0;
    return ::GetConsoleProcessList(processes, 2) == 1 && ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
}

void waitForEnter() {
    std::cerr << "\nPress Enter to close this window.";
    std::cerr.flush();
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    ::FlushConsoleInputBuffer(in); // keys pressed while the merge ran are not the answer
    wchar_t buffer[64];
    DWORD read = 0;
    while (::ReadConsoleW(in, buffer, 64, &read, nullptr) && read > 0)
        if (std::wstring_view(buffer, read).find(L'\n') != std::wstring_view::npos ||
            std::wstring_view(buffer, read).find(L'\r') != std::wstring_view::npos)
            break;
}

} // namespace

// The arguments as the system hands them over, in UTF-16, and so in UTF-8 here: any file
// name can be given, whatever the code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    const bool wait = ownsItsConsole();
    const int status = run(torvanel::expandWildcards(args, listFolder));
    if (wait)
        waitForEnter();
    return status;
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv, argv + argc)); }
#endif
