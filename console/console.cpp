#include "console.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "files.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace torvanel {

namespace {
constexpr std::string_view kReset = "\x1b[0m";
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto plain = [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 32 && byte != 127;
    };
    if (std::all_of(text.begin(), text.end(), plain))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string colorSequence(Color color) {
    auto attr = static_cast<uint16_t>(color);
    auto has = [attr](ColorBits bit) { return (attr & static_cast<uint16_t>(bit)) != 0; };
    // Attribute bits are blue, green, red; the terminal's colour numbers run red, green, blue.
    int code = (has(ColorBits::red) ? 1 : 0) | (has(ColorBits::green) ? 2 : 0) | (has(ColorBits::blue) ? 4 : 0);
    code += has(ColorBits::intensity) ? 90 : 30;
    return "\x1b[" + std::to_string(code) + "m";
}

void Console::writeColored(Color color, std::string_view text) {
    bool paint = colors_ && color != Color::none;
    if (paint)
        out_ << colorSequence(color);
    out_ << text;
    if (paint)
        out_ << kReset;
    out_ << '\n';
    if (flushEachLine_ || color == Color::none)
        out_.flush();
}

void Console::writeColored(Color color, std::string_view fmt, Args args) {
    // A message has a few arguments: they are escaped on the stack, not on the heap, as a
    // run may print thousands of lines; only a longer list takes the heap.
    constexpr size_t kOnStack = 8;
    std::array<std::string, kOnStack> escapedOnStack;
    std::array<std::string_view, kOnStack> viewsOnStack;
    std::vector<std::string> escapedOnHeap;
    std::vector<std::string_view> viewsOnHeap;
    if (args.size() > kOnStack) {
        escapedOnHeap.resize(args.size());
        viewsOnHeap.resize(args.size());
    }
    std::string* escaped = args.size() > kOnStack ? escapedOnHeap.data() : escapedOnStack.data();
    std::string_view* views = args.size() > kOnStack ? viewsOnHeap.data() : viewsOnStack.data();
    size_t n = 0;
    for (std::string_view arg : args) {
        escaped[n] = printable(arg);
        views[n] = escaped[n];
        ++n;
    }
    writeColored(color, format(fmt, std::span<const std::string_view>(views, n)));
}

bool standardOutputWantsColor() {
    const char* noColor = std::getenv("NO_COLOR");
    if (noColor && *noColor)
        return false;
    const char* term = std::getenv("TERM");
    if (term && std::string_view(term) == "dumb")
        return false;
#if defined(__unix__) || defined(__APPLE__)
    return ::isatty(STDOUT_FILENO) == 1;
#elif defined(_WIN32)
    // A console that understands the sequences or can be told to (Windows 10 and later);
    // output redirected to a file or a pipe has no console mode at all.
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!::GetConsoleMode(out, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) || ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    return false;
#endif
}

bool isTerminal(const std::string& path) {
    if (inspectFile(path).kind != FileKind::characterDevice)
        return false;
#if defined(__unix__) || defined(__APPLE__)
    // Without O_NOCTTY a terminal opened here could become the program's own.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
#elif defined(_WIN32)
    // CON, CONOUT$ and their spellings in the device namespace: a handle with a console
    // mode is a console. CON opens for reading or for writing, not for both.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    for (DWORD access : std::initializer_list<DWORD>{GENERIC_READ | GENERIC_WRITE, GENERIC_WRITE, GENERIC_READ}) {
        HANDLE h = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        DWORD mode = 0;
        const bool console = ::GetConsoleMode(h, &mode) != 0;
        ::CloseHandle(h);
        if (console)
            return true;
    }
    return false;
#else
    return false;
#endif
}

#ifdef _WIN32
namespace {
// The console is the shell's too: what the program changed in it is put back at exit.
UINT startCodePage = 0;
DWORD startMode = 0;
bool modeRead = false;

void restoreConsole() {
    if (startCodePage)
        ::SetConsoleOutputCP(startCodePage);
    if (modeRead)
        ::SetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), startMode);
}
} // namespace
#endif

Console initConsole() {
#ifdef _WIN32
    // Lines end in "\n" and text is UTF-8 on every system: the standard streams pass the
    // bytes as they are, and a console shows them as UTF-8 while the program runs.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    modeRead = ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &startMode);
    startCodePage = ::GetConsoleOutputCP();
    if (startCodePage == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8))
        startCodePage = 0;
    std::atexit(restoreConsole);
#endif
    Console console(std::cout, standardOutputWantsColor());
#if defined(__unix__) || defined(__APPLE__)
    console.setFlushEachLine(::isatty(STDOUT_FILENO) == 1);
#elif defined(_WIN32)
    console.setFlushEachLine(::_isatty(::_fileno(stdout)) != 0);
#endif
    return console;
}

} // namespace torvanel
