/*
 * Runs argument lists through parseOptions and checks what comes back: the filled Options, the
 * arguments left over as input paths, the text printed, or the error message. Nearly every test
 * goes through parse(), which adds the program name, makes the call and packs these outcomes into
 * one Parsed, so a case can compare any of them without a try block. Tables of cases drive the
 * output path, the bool fields and the errors, while single tests cover defaults, repeated
 * options, actions and the help text. The parser edits the vector it is given, so what it leaves
 * there, in order, is part of the result.
 */
#include "options.h"

#include "expectthrow.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using torvanel::OptionError;
using torvanel::Options;
using torvanel::ParseResult;
using torvanel::parseOptions;

namespace {

// An empty error means that no OptionError was thrown. After a throw, exited is still false and
// options holds whatever was set before the failure.
struct Parsed {
    Options options;
    std::vector<std::string> left; // without the program name
    std::string printed;
    bool exited = false;
    std::string error;
};

// Takes the arguments by value, since both the added program name and the parser's removals change
// the vector. Exceptions other than OptionError pass through and fail the calling test.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "torvanel");
    Parsed p;
    std::ostringstream out;
    try {
        // The assignment happens only if the call returns, so a throw leaves exited at its
        // default.
        p.exited = parseOptions(args, p.options, out) == ParseResult::exit;
    } catch (const OptionError& e) {
        p.error = e.what();
    }
    // Skips the program name added above, which relies on the parser leaving the first element in
    // place.
    p.left.assign(args.begin() + 1, args.end());
    p.printed = out.str();
    return p;
}

} // namespace

TEST(Options, Defaults) {
    Parsed p = parse({"a.wad", "b.wad"});
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.output, "merged.wad");
    EXPECT_FALSE(p.options.overwrite);
    EXPECT_TRUE(p.options.filterPatches);
    EXPECT_TRUE(p.options.mergeText);
    EXPECT_TRUE(p.options.sortNs);
    EXPECT_TRUE(p.options.sortMaps);
    // Loose lumps and textures are the two sorts that must be asked for. The other three are on,
    // so BoolOption switches those off instead.
    EXPECT_FALSE(p.options.sortLoose);
    EXPECT_FALSE(p.options.sortTextures);
    EXPECT_TRUE(p.options.sortText);
    EXPECT_FALSE(p.options.renumberMaps);
    EXPECT_TRUE(p.options.maps.empty());
    EXPECT_EQ(p.left, (std::vector<std::string>{"a.wad", "b.wad"}));
}

// The overwrite member comes last and has a default, so rows that don't set the flag can omit it.
struct OutputCase {
    std::vector<std::string> args;
    std::string output;
    std::vector<std::string> left;
    bool overwrite = false;
    // GoogleTest finds this by argument-dependent lookup and shows a failing row as its argument
    // list rather than as raw bytes.
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }
};

class OutputOption : public testing::TestWithParam<OutputCase> {};

TEST_P(OutputOption, TakesItsValue) {
    const OutputCase& c = GetParam();
    Parsed p = parse(c.args);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.output, c.output);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.options.overwrite, c.overwrite);
}

// The value is the rest of the same argument, or else the next argument whatever it looks like:
// "-o", "-w" writes to "-w" and sets no overwrite. A single dash reads one letter, so "-output"
// gives "utput", and "--output=" with nothing after it also takes the next argument. A bare "--"
// is removed and ends the options, unless -o has already taken it as its value, in which case a
// later -w still counts. A bool option never takes the next argument, so "yes" stays an input.
INSTANTIATE_TEST_SUITE_P(
    Forms, OutputOption,
    testing::Values(OutputCase{{"-ofile.wad"}, "file.wad", {}},
                    OutputCase{{"-ox", "a.wad", "b.wad"}, "x", {"a.wad", "b.wad"}}, OutputCase{{"-o", "file.wad"}, "file.wad", {}},
                    OutputCase{{"--output", "file.wad"}, "file.wad", {}},
                    OutputCase{{"--output=file.wad"}, "file.wad", {}}, OutputCase{{"--o=x.wad"}, "x.wad", {}},
                    OutputCase{{"--OUTPUT=file.wad"}, "file.wad", {}},
                    OutputCase{{"--output=", "file.wad"}, "file.wad", {}},
                    OutputCase{{"-output"}, "utput", {}},
                    OutputCase{{"-o", "-w"}, "-w", {}, false},
                    OutputCase{{"-o", "a.wad", "x", "-o", "b.wad"}, "b.wad", {"x"}},
                    OutputCase{{"a", "-o", "out", "b", "-w", "c"}, "out", {"a", "b", "c"}, true},
                    OutputCase{{"a", "--", "-o", "x"}, "merged.wad", {"a", "-o", "x"}},
                    OutputCase{{"a.wad", "--", "-b.wad"}, "merged.wad", {"a.wad", "-b.wad"}},
                    OutputCase{{"--overwrite", "yes"}, "merged.wad", {"yes"}, true},
                    OutputCase{{"-o", "--", "-w", "a"}, "--", {"a"}, true},
                    OutputCase{{"a", "-o", "x", "--", "-o", "y"}, "x", {"a", "-o", "y"}}));

struct BoolCase {
    std::vector<std::string> args;
    // A pointer to member, so that one test body can check whichever bool field the row names.
    bool Options::*field;
    bool value;
    friend void PrintTo(const BoolCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }
};

class BoolOption : public testing::TestWithParam<BoolCase> {};

TEST_P(BoolOption, SetsItsField) {
    Parsed p = parse(GetParam().args);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.*GetParam().field, GetParam().value);
    // The option must also be removed from the arguments, or it would later pass for an input
    // path.
    EXPECT_TRUE(p.left.empty());
}

// A bool option without a value means true. A value must be attached, as in "-wtrue" or
// "--sort-maps=false", and both option name and value ignore case.
INSTANTIATE_TEST_SUITE_P(
    Forms, BoolOption,
    testing::Values(BoolCase{{"-w"}, &Options::overwrite, true}, BoolCase{{"--overwrite"}, &Options::overwrite, true},
                    BoolCase{{"-wtrue"}, &Options::overwrite, true},
                    BoolCase{{"--Sort-Ns=FALSE"}, &Options::sortNs, false},
                    BoolCase{{"--sort-maps=false"}, &Options::sortMaps, false},
                    BoolCase{{"--sort-loose"}, &Options::sortLoose, true},
                    BoolCase{{"--sort-textures=True"}, &Options::sortTextures, true},
                    BoolCase{{"--sort-text=false"}, &Options::sortText, false},
                    BoolCase{{"--filter-patches=false"}, &Options::filterPatches, false},
                    BoolCase{{"--merge-text=false"}, &Options::mergeText, false},
                    BoolCase{{"-q"}, &Options::quiet, true}, BoolCase{{"--Quiet=true"}, &Options::quiet, true},
                    BoolCase{{"--renumber-maps"}, &Options::renumberMaps, true},
                    BoolCase{{"--renumber-maps=false"}, &Options::renumberMaps, false}));

// Unlike -o, where the last one wins, --map collects its values. Only the first "=" ends the
// option name, so "--map=a.wad:MAP01=MAP20" keeps the second one inside the value.
TEST(Options, MapTakesEveryOccurrenceInOrder) {
    Parsed p = parse({"a.wad", "--map=a.wad:MAP01=MAP20", "b.wad", "--map", "b.wad:E1M1=E2M1", "--MAP=c:MAP02=MAP03"});
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.maps, (std::vector<std::string>{"a.wad:MAP01=MAP20", "b.wad:E1M1=E2M1", "c:MAP02=MAP03"}));
    EXPECT_EQ(p.left, (std::vector<std::string>{"a.wad", "b.wad"}));
    EXPECT_EQ(parse({"a.wad", "--map"}).error, "Missing value for argument --map.");
}

struct ErrorCase {
    std::vector<std::string> args;
    std::string message;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << testing::PrintToString(c.args); }
};

class OptionErrors : public testing::TestWithParam<ErrorCase> {};

// A list that parses without error yields an empty string here and so fails the comparison.
TEST_P(OptionErrors, FailWithTheMessage) { EXPECT_EQ(parse(GetParam().args).error, GetParam().message); }

// A bool option is taken once, so a second one is left over and reported as unrecognized, unlike a
// repeated -o. Names are not completed from a prefix: "--sort" matches none of the sort options.
// "truex" reads "true" and then stops at the "x". Control bytes in a message are written as \x and
// two digits. In "-o\n" the newline is a valid output value, so the error names the argument after
// it. The literal "-\x1b" "c" is split because c is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionErrors,
    testing::Values(
        ErrorCase{{"--sort"}, "Unrecognized option --sort"}, ErrorCase{{"a", "-x"}, "Unrecognized option -x"},
        ErrorCase{{"-"}, "Unrecognized option -"}, ErrorCase{{"-w", "-w"}, "Unrecognized option -w"},
        ErrorCase{{"--sort-ns=false", "--sort-ns=true"}, "Unrecognized option --sort-ns=true"},
        ErrorCase{{"-o"}, "Missing value for argument -o."},
        ErrorCase{{"a", "--output"}, "Missing value for argument --output."},
        ErrorCase{{"--overwrite=yes"}, "Can't parse string: bool should be case-insensitive 'true' or 'false'"},
        ErrorCase{{"--overwrite="}, "Can't parse string: bool should be case-insensitive 'true' or 'false'"},
        ErrorCase{{"--overwrite=truex"}, "Unexpected 'x' when converting from type string to type bool"},
        ErrorCase{{"--sort-ns=FALSEY"}, "Unexpected 'Y' when converting from type string to type bool"},
        ErrorCase{{"-\x1b" "c"}, "Unrecognized option -\\x1bc"},
        ErrorCase{{"-o\n", "--x\x7f\r"}, "Unrecognized option --x\\x7f\\x0d"},
        ErrorCase{{"--overwrite=true\x07"}, "Unexpected '\\x07' when converting from type string to type bool"}));

// Calls the parser directly, because parse() always puts a program name in front.
TEST(Options, EmptyArgumentList) {
    std::vector<std::string> none;
    Options o;
    std::ostringstream out;
    EXPECT_THROW_MSG(parseOptions(none, o, out), OptionError, "Invalid arguments string passed: program name missing");
}

// License beats help and help beats version, whatever their order on the command line. An action
// also wins over an unknown option, so "--bogus", "-l" prints the license and reports no error.
TEST(Options, ActionsComeFirstInTableOrder) {
    struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--license", "--help"}, torvanel::licenseText}, {{"--help", "-l"}, torvanel::licenseText},
        {{"--bogus", "-l"}, torvanel::licenseText},        {{"--bogus", "--help"}, torvanel::helpText},
        {{"-H"}, torvanel::helpText},                      {{"--HELP"}, torvanel::helpText},
        {{"-?"}, torvanel::helpText},                      {{"--?"}, torvanel::helpText},
        {{"--help", "--version"}, torvanel::helpText},
#ifdef _WIN32
        {{"a.wad", "/?"}, torvanel::helpText}, // the system's own programs take it as help
#endif
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_TRUE(p.exited) << c.args[0];
        EXPECT_EQ(p.error, "");
        // The texts carry no final newline; the parser adds it when printing.
        EXPECT_EQ(p.printed, std::string(c.text) + "\n") << c.args[0];
    }
}

TEST(Options, HelpTextIsExact) {
    std::string help = torvanel::helpText;
    EXPECT_TRUE(help.starts_with("Merges multiple WAD files into one.\n\nUsage: torvanel [input files] [options]\n"));
    // The newlines at both ends of the searched text make it match a whole line, not a part of
    // one.
    EXPECT_NE(help.find("\n-o, --output=path      Set the output WAD filename. Default: merged.wad\n"), std::string::npos);
    EXPECT_TRUE(help.ends_with("--sort-text=true       Sort text lumps alphabetically."));
    EXPECT_NE(help.find("\n-n, --dry-run          Do everything but write: show what would be written.\n"
                        "--report=path          Write a JSON report of what became of every lump.\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n--version      Show the version number.\n"
                        "-q, --quiet    Show only warnings, checks and errors.\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n--merge-dehacked=false Keep every input's DEHACKED patch, in input order, in\n"
                        "                       one DEHACKED lump.\n"),
              std::string::npos);
    EXPECT_NE(help.find("\nMaps\n--renumber-maps=false  A map whose name an earlier input holds gets the next\n"),
              std::string::npos);
    EXPECT_NE(help.find("\n--map=INPUT:OLD=NEW    Write map OLD of input INPUT as NEW (repeatable).\n"),
              std::string::npos);
    // The last line has no newline of its own, which makes the count one less than the number of
    // lines.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 37); // 38 lines
}

TEST(Options, VersionIsTheProjectsAndComesAfterHelp) {
    Parsed version = parse({"a.wad", "--version", "--bogus"});
    EXPECT_EQ(version.error, "");
    EXPECT_EQ(version.printed, "torvanel 2.2.1\n");
    EXPECT_EQ(torvanel::versionLine(), "torvanel 2.2.1");
    // "/?" is a path name everywhere but Windows, and -v is no short form of it.
#ifndef _WIN32
    EXPECT_EQ(parse({"/?", "b.wad"}).left, (std::vector<std::string>{"/?", "b.wad"}));
#endif
    EXPECT_EQ(parse({"-v"}).error, "Unrecognized option -v");
}

TEST(Options, ManyOptionsKeepTheirMeaning) {
    // Every occurrence of a string option is taken and the last one decides, however many
    // there are; the input paths between them keep their order.
    std::vector<std::string> args;
    for (int i = 0; i < 100000; ++i) {
        args.push_back("-oX" + std::to_string(i));
        // True for 0, 1000 and so on up to 99000, which gives the 100 inputs in0 to in99 checked
        // below.
        if (i % 1000 == 0)
            args.push_back("in" + std::to_string(i / 1000));
    }
    args.push_back("--sort-ns=false");
    args.push_back("-o");
    args.push_back("last.wad");
    Parsed p = parse(args);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.output, "last.wad");
    EXPECT_FALSE(p.options.sortNs);
    // Must stop the test on a mismatch, since front() and back() are undefined on an empty vector.
    ASSERT_EQ(p.left.size(), 100u);
    EXPECT_EQ(p.left.front(), "in0");
    EXPECT_EQ(p.left.back(), "in99");
}
