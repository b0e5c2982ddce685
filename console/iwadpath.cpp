/*
 * Turns a bare file name into the path of an existing file by trying folders named in the
 * environment. The lookup is passed in as a function, so the search itself never touches the
 * process environment directly. Folders are gathered first, in order of preference, and the first
 * match wins.
 */
#include "iwadpath.h"

#include <cstdlib>
#include <vector>

#include "files.h"

namespace torvanel {

namespace {

#ifdef _WIN32
constexpr char kListSeparator = ';';
constexpr char kFolderSeparator = '\\';
constexpr const char* kFolderMarks = "/\\:";
#else
constexpr char kListSeparator = ':';
constexpr char kFolderSeparator = '/';
constexpr const char* kFolderMarks = "/";
#endif

std::vector<std::string> searchFolders(const Environment& environment) {
    std::vector<std::string> folders;
    if (std::optional<std::string> dir = environment("DOOMWADDIR"))
        folders.push_back(*dir);
    if (std::optional<std::string> path = environment("DOOMWADPATH")) {
        size_t start = 0;
        // The bound takes in the end of the text, so an empty last entry is still produced: "a::b"
        // gives "a", "" and "b", and "a:" gives "a" and "".
        while (start <= path->size()) {
            size_t end = path->find(kListSeparator, start);
            if (end == std::string::npos)
                end = path->size();
            folders.push_back(path->substr(start, end - start));
            start = end + 1;
        }
    }
    return folders;
}

} // namespace

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::string findIwad(const std::string& name, const Environment& environment) {
    if (name.empty() || name.find_first_of(kFolderMarks) != std::string::npos || pathExists(name))
        return name;
    for (std::string folder : searchFolders(environment)) {
        // An empty entry of a list means no folder, not the current one.
        if (folder.empty())
            continue;
        // Without this a folder "wads" and a name "x.wad" would join as "wadsx.wad".
        if (folder.find_last_of(kFolderMarks) != folder.size() - 1)
            folder += kFolderSeparator;
        const std::string candidate = folder + name;
        if (inspectFile(candidate).kind == FileKind::regular)
            return candidate;
    }
    return name;
}

} // namespace torvanel
