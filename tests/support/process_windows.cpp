// The process runner on Windows: the child is started with CreateProcessW, its standard
// streams on pipes that threads of the runner drain while it runs.
#include "process.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <stdexcept>
#include <thread>

#include <windows.h>

namespace testproc {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

[[noreturn]] void failed(const char* what) {
    throw std::runtime_error(std::string(what) + " failed: error " + std::to_string(::GetLastError()));
}

// One argument as the C runtime of the child splits it out again: quoted when it is
// empty or holds a blank or a quote, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring commandLine(const std::vector<std::string>& args) {
    std::wstring line;
    for (const auto& arg : args) {
        if (!line.empty())
            line += L' ';
        line += quoted(wide(arg));
    }
    return line;
}

std::wstring upper(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towupper(c); });
    return text;
}

// The runner's own environment with the launch's changes, as the block CreateProcessW
// takes. Names are compared without regard to case, as the system does.
std::wstring environmentFor(const Run& launch) {
    std::map<std::wstring, std::wstring> byName; // upper-case name -> "Name=value"
    std::vector<std::wstring> drives;           // "=C:=C:\folder": the current folder of each drive
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* at = block; *at; at += std::wcslen(at) + 1) {
        std::wstring entry = at;
        size_t equals = entry.find(L'=', 1);
        if (entry[0] == L'=' || equals == std::wstring::npos)
            drives.push_back(entry);
        else
            byName[upper(entry.substr(0, equals))] = entry;
    }
    ::FreeEnvironmentStringsW(block);
    for (const auto& name : launch.unsetEnv)
        byName.erase(upper(wide(name)));
    for (const auto& [name, value] : launch.setEnv)
        byName[upper(wide(name))] = wide(name) + L"=" + wide(value);
    std::wstring out;
    for (const auto& entry : drives)
        out += entry + L'\0';
    for (const auto& [name, entry] : byName)
        out += entry + L'\0';
    return out + L'\0';
}

// Waits for the child and reads its status as the shells show it: the low byte of an
// exit code (-1 reads 255, as under a POSIX shell), and an ending the system gave it
// (a crash, Ctrl-C: 0xC0000000 and up) as the negative number cmd shows.
int waitFor(HANDLE process) {
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!::GetExitCodeProcess(process, &code))
        return -1000;
    if ((code & 0xF0000000u) == 0xC0000000u)
        return static_cast<int>(code);
    return static_cast<int>(code & 0xFF);
}

struct Pipe {
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE write = INVALID_HANDLE_VALUE;
    // The child's end is inherited, the runner's not.
    explicit Pipe(bool childReads) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        if (!::CreatePipe(&read, &write, &inherit, 0))
            failed("CreatePipe");
        ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
    }
};

void closeHandle(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE && h != nullptr)
        ::CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

void drain(HANDLE from, std::string& into) {
    char buf[65536];
    DWORD n = 0;
    while (::ReadFile(from, buf, sizeof buf, &n, nullptr) && n > 0)
        into.append(buf, n);
}

void checkSupported(const Run& launch) {
    // Windows has no limits of these kinds to set on a child: a test that needs one
    // must not pass without it.
    if (launch.fileSizeLimit >= 0 || launch.openFileLimit >= 0)
        throw std::runtime_error("file size and open file limits cannot be set on Windows");
}

} // namespace

Result run(const Run& launch) { return runWhile(launch, {}); }

Result runWhile(const Run& launch, const std::function<void(int pid)>& during) {
    checkSupported(launch);
    Pipe in(true), out(false), err(false);
    HANDLE nul = INVALID_HANDLE_VALUE;
    if (!launch.closeInput) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = launch.closeInput ? in.read : nul;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    std::wstring line = commandLine(launch.args);
    std::wstring environment = environmentFor(launch);
    std::wstring folder = launch.cwd.wstring();
    PROCESS_INFORMATION child{};
    // A console of its own without a window, as a program started from a console window
    // has one: CON then names it.
    BOOL started = ::CreateProcessW(wide(launch.args.at(0)).c_str(), line.data(), nullptr, nullptr, TRUE,
                                    CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                    folder.empty() ? nullptr : folder.c_str(), &startup, &child);
    const DWORD startError = ::GetLastError();
    closeHandle(in.read);
    closeHandle(out.write);
    closeHandle(err.write);
    closeHandle(nul);
    if (!started) {
        closeHandle(in.write);
        closeHandle(out.read);
        closeHandle(err.read);
        ::SetLastError(startError);
        failed("CreateProcessW");
    }
    ::CloseHandle(child.hThread);

    Result result;
    std::thread readOut([&] { drain(out.read, result.out); });
    std::thread readErr([&] { drain(err.read, result.err); });
    std::thread writeIn([&] {
        DWORD n = 0;
        for (size_t done = 0; done < launch.input.size(); done += n)
            if (!::WriteFile(in.write, launch.input.data() + done, static_cast<DWORD>(launch.input.size() - done), &n,
                             nullptr))
                break;
        closeHandle(in.write);
    });
    if (during)
        during(static_cast<int>(child.dwProcessId));
    writeIn.join();
    readOut.join();
    readErr.join();
    closeHandle(out.read);
    closeHandle(err.read);
    result.status = waitFor(child.hProcess);
    ::CloseHandle(child.hProcess);
    return result;
}

// Windows has no pseudo-terminals, and its pseudo console does not capture a child's
// output under Wine, where these tests run: the console's colours are tried from the
// host instead (tests/console/wine_host_test.sh).
Result runInTerminal(const Run&) { throw std::runtime_error("no pseudo-terminal on Windows"); }

} // namespace testproc
