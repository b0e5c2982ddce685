/*
 * Checks how a name is compared with a wildcard pattern and how a command line's patterns are
 * replaced by the names they match. Expansion gets its folder listings from a function passed in,
 * so the test answers from a map in memory and records which folders were asked for, without
 * touching the disk.
 */
#include "wildcards.h"

#include <gtest/gtest.h>

#include <map>

using torvanel::expandWildcards;
using torvanel::matchesWildcard;

TEST(Wildcards, Matching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "*.*" and "readme.*" also match names that have no dot at all, yet "*." does not match
    // "readme". A "*" may stand for nothing, while "?" needs exactly one character.
    for (const Case& c : {
             Case{"*.wad", "a.wad", true},         Case{"*.wad", "A.WAD", true},
             Case{"*.wad", "a.wadx", false},       Case{"*.wad", ".wad", true},
             Case{"*.WAD", "map01.wad", true},     Case{"a?.wad", "ab.wad", true},
             Case{"a?.wad", "a.wad", false},       Case{"a?.wad", "abc.wad", false},
             Case{"?.wad", "\xc3\x9c.wad", true},  // one character of two bytes
             Case{"*\xc3\x9c*", "x\xc3\x9cy", true},
             Case{"*a*b*c", "aXbYbZc", true},      Case{"*a*b*c", "aXbYc!", false},
             Case{"*.*", "README", true},          Case{"readme.*", "readme", true},
             Case{"readme.*", "readme.txt", true}, Case{"*.", "readme", false},
             Case{"*", "", true},                  Case{"?", "", false},
         }) {
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
    // Many stars against a long name that almost matches: backtracking stays linear.
    EXPECT_FALSE(matchesWildcard(std::string(60, '*') + "b", std::string(100000, 'a')));
}

TEST(Wildcards, ExpansionIsSortedKeepsTheFolderAndLeavesTheRest) {
    const std::map<std::string, std::vector<std::string>> folders{
        {"", {"b.wad", "notes.txt", "A.wad", "c.WAD", "a.wad"}},
        {"wads\\", {"z.wad", "m.wad", "M.txt"}},
        {"C:", {"x.wad"}},
    };
    // Keeps every request in order, repeats included, so the test can also tell when a folder was
    // listed needlessly.
    std::vector<std::string> listed;
    const auto list = [&](const std::string& folder) -> std::optional<std::vector<std::string>> {
        listed.push_back(folder);
        auto it = folders.find(folder);
        // No value means the folder cannot be listed; "none\*.wad" takes this path and must come
        // back unchanged.
        if (it == folders.end())
            return std::nullopt;
        return it->second;
    };
    // "out*.wad" after -o is looked up like any other pattern and stays only because nothing in
    // the folder matches it. "C:*.wad" has no backslash, so its folder part is "C:".
    const std::vector<std::string> args{"torvanel.exe", "*.wad",  "wads\\*.wad", "-o",       "out*.wad",
                                        "none\\*.wad", "wads\\q?.wad", "C:*.wad", "/?", "--sort=*",  "plain.wad"};
    EXPECT_EQ(expandWildcards(args, list),
              (std::vector<std::string>{"torvanel.exe", "A.wad", "a.wad", "b.wad", "c.WAD", "wads\\m.wad",
                                        "wads\\z.wad", "-o", "out*.wad", "none\\*.wad", "wads\\q?.wad", "C:x.wad",
                                        "/?", "--sort=*", "plain.wad"}));
    // A folder is listed only for a pattern; "/?" and options are never patterns.
    EXPECT_EQ(listed, (std::vector<std::string>{"", "wads\\", "", "none\\", "wads\\", "C:"}));
    // A "*" in the folder part is not a pattern of this argument's name.
    EXPECT_EQ(expandWildcards({"t", "dir*\\x.wad"}, list), (std::vector<std::string>{"t", "dir*\\x.wad"}));
}
