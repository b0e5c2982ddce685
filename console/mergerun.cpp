#include "mergerun.h"

#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "animatedlist.h"
#include "files.h"
#include "maplist.h"
#include "options.h"
#include "textlist.h"
#include "texturelist.h"
#include "util.h"
#include "wad.h"

namespace torvanel {

namespace {

void printBanner(Console& console) {
    console.progress("%s, version %d.%d.%d beta",
                         {"Torvanel", std::to_string(versionMajor), std::to_string(versionMinor),
                          std::to_string(versionPatch)});
    console.progress("Copyright (c) 2026 The Torvanel developers.");
    console.progress("Free software under the MIT licence; run torvanel --license to read it.");
    console.progress("");
    console.notice("This is a beta version, bugs may be present!");
    console.progress("");
}

// The content lists of one run and the inputs their entries refer to, which therefore
// live until the output is saved.
struct Merge {
    explicit Merge(Console& console) : maps(console), namespaces(console), animated(console), text(console) {}

    MapList maps;
    TextureList textures;
    NamespaceList namespaces;
    AnimatedList animated;
    TextList text;
    std::vector<std::unique_ptr<WAD>> inputs;
    // The inputs that could not be read, and what their paths named.
    std::vector<std::pair<std::string, FileInfo>> unread;
};

// Reads the inputs one at a time, in order, and hands each to the lists. The lists claim
// their lumps in a fixed order: textures, ANIMATED and SWITCHES, maps, text lumps. The
// namespace list sees each input last, so that the lumps the others marked used do not
// also become loose lumps.
void readInputs(const std::vector<std::string>& paths, const Options& options, Merge& merge, Console& console) {
    // One joined text lump holds at most 64 times what all the inputs hold, plus 64 MiB:
    // entries that name the same block over and over cannot make gigabytes of it.
    uint64_t inputBytes = 0;
    for (const std::string& path : paths) {
        FileInfo info = inspectFile(path);
        inputBytes += info.kind == FileKind::regular ? info.size : 0;
    }
    merge.text.limitJoins(inputBytes);

    for (const std::string& path : paths) {
        console.progress("Adding %s...", {path});
        try {
            merge.inputs.push_back(std::make_unique<WAD>(path));
        } catch (const WadError& e) {
            console.warn("Cannot read WAD: %s", {e.what()});
            merge.unread.emplace_back(path, inspectFile(path));
            continue;
        }
        WAD& wad = *merge.inputs.back();
        TextureList inputTextures;
        inputTextures.readWad(wad, path);
        if (inputTextures.strife() && !merge.textures.strife()) {
            merge.textures.setStrife(true);
            console.notice("Merging textures in Strife mode.");
        }
        merge.textures.merge(inputTextures, console);
        merge.animated.addWad(wad, path);
        merge.maps.addWad(wad);
        if (options.mergeText)
            merge.text.addWad(wad);
        merge.namespaces.addWad(wad);
    }
}

// An input that could not be read was skipped; if the output is that very file, saving
// would replace it with a merge that does not hold it.
void refuseToReplaceUnreadInput(const Merge& merge, const std::string& output) {
    FileInfo target = inspectFile(output);
    if (target.kind == FileKind::missing)
        return;
    for (const auto& [path, info] : merge.unread) {
        if (info.kind != FileKind::missing && info.identity == target.identity)
            throw SaveError(format("Cannot write %s: it is the input %s, which could not be read; replacing it "
                                   "would lose it.",
                                   {output, path}));
    }
}

// Patch names, the patch filter and the sorts the options ask for.
void finish(const Options& options, Merge& merge, Console& console) {
    merge.textures.rebuildPatchNames();
    if (options.filterPatches && !merge.textures.patchNames().empty() && merge.namespaces.namespaces().contains("PP"))
        filterPatches(merge.namespaces.namespaces().get("PP"), merge.textures.patchNames(), console);

    console.progress("Sorting...");
    if (options.sortLoose)
        merge.namespaces.loose().sortByKey();
    if (options.sortText && options.mergeText)
        merge.text.lumps().sortByKey();
    if (options.sortTextures)
        merge.textures.sortByName(console);
    if (options.sortMaps)
        merge.maps.maps().sortByKey();
    if (options.sortNs)
        merge.namespaces.sortNamespaces();
}

// Where a lump came from, for messages: "b.wad, lump 3", or "the merge" for one it made.
std::string origin(const Lump& lump) {
    if (!lump.source())
        return "made by the merge";
    return format("%s, lump %s", {lump.source()->path(), std::to_string(lump.position())});
}

// Names are written with bytes of 128 and above as "?", so two names that differ only
// there come out the same, and one would hide the other in a port. Each such pair
// within one part of the output is pointed out.
void warnOfSameWrittenNames(const WAD& output, Directory::Position from, Directory::Position to,
                            const std::string& part, Console& console) {
    std::unordered_map<std::string, Directory::Position> firstByWritten;
    for (Directory::Position i = from; i < to; ++i) {
        const LumpRef lump = output.lumps().at(i);
        std::string written = writtenName(lump->name());
        auto [it, added] = firstByWritten.emplace(written, i);
        if (added)
            continue;
        const LumpRef first = output.lumps().at(it->second);
        if (first->name() != lump->name())
            console.warn("Lumps %s (%s) and %s (%s) in %s are both written as %s.",
                                 {first->name(), origin(*first), lump->name(), origin(*lump), part, written});
    }
}

// The output in its fixed order: loose lumps, text lumps, ANIMATED, SWITCHES, TEXTURE1
// and PNAMES, maps, namespaces.
void assemble(const Options& options, const Merge& merge, WAD& output, Console& console) {
    auto part = [&](const std::string& name, auto write) {
        Directory::Position from = output.lumps().length();
        write();
        warnOfSameWrittenNames(output, from, output.lumps().length(), name, console);
    };
    part("the loose lumps", [&] { merge.namespaces.writeLoose(output); });
    if (options.mergeText)
        merge.text.writeTextLumps(output);
    if (!merge.animated.animated().empty())
        merge.animated.writeAnimated(output);
    if (!merge.animated.switches().empty())
        merge.animated.writeSwitches(output);
    merge.textures.writeTextures(output);
    part("the maps", [&] { merge.maps.writeMaps(output); });
    merge.namespaces.writeNamespaces(output, [&](const std::string& ns, Directory::Position first) {
        warnOfSameWrittenNames(output, first, output.lumps().length(), "namespace " + ns, console);
    });
}

// A failure that an input's change explains is reported as that change: zeros read
// from a file that shrank can make any list fail in its own words.
std::string explain(const std::exception& e, const Merge& merge) {
    for (const auto& wad : merge.inputs)
        if (wad->file() && wad->file()->changed())
            return format("%s changed while it was being read.", {wad->file()->path()});
    return e.what();
}

} // namespace

bool checkInputs(const std::vector<std::string>& inputs, std::ostream& err) {
    if (inputs.empty()) {
        err << "No input WAD files specified.\n";
        return false;
    }
    if (inputs.size() == 1) {
        err << "Need at least 2 WAD files to merge.\n";
        return false;
    }
    bool allThere = true;
    for (const std::string& path : inputs) {
        if (!pathExists(path)) {
            err << format("The file %s does not exists.", {printable(path)}) << '\n';
            allThere = false;
        }
    }
    return allThere;
}

bool askOverwrite(std::istream& in) {
    std::string line;
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() == 1 && std::tolower(static_cast<unsigned char>(line[0])) == 'y';
}

void filterPatches(Namespace& ns, std::span<const std::string> patchNames, Console& console) {
    // The same exact, case-sensitive membership as findName, without scanning up to
    // 32768 names for every lump of the namespace.
    const std::unordered_set<std::string> inUse(patchNames.begin(), patchNames.end());
    LumpMap kept;
    ns.lumps->forEach([&](const LumpRef& lump) {
        if (inUse.contains(lump->name()))
            kept.append(lump->name(), lump);
        else
            console.notice("Not adding unused lump %s:%s", {ns.name, lump->name()});
    });
    *ns.lumps = std::move(kept);
}

int runMerge(std::vector<std::string> args, Console& console, std::ostream& err, std::istream& in) {
    if (args.size() == 1) {
        printBanner(console);
        console.out() << helpText << '\n';
        console.out().flush();
        return 0;
    }

    // The options are read before the banner is printed, so that the banner goes where
    // the progress goes: to the standard error when the output is the standard output
    // itself (-o /dev/stdout), which then holds the WAD and nothing else.
    Options options;
    std::ostringstream optionText;
    std::optional<std::string> optionError;
    ParseResult parsed = ParseResult::proceed;
    try {
        parsed = parseOptions(args, options, optionText);
    } catch (const OptionError& e) {
        optionError = e.what();
    }
    const FileInfo target = inspectFile(options.output);
    Console toError(err, false);
    // A device such as /dev/null or the terminal mixes nothing that anyone reads back.
    const bool outputIsStandardOutput = !optionError &&
                                        (target.kind == FileKind::regular || target.kind == FileKind::pipe) &&
                                        standardOutputIdentity() == target.identity;
    Console& progress = outputIsStandardOutput ? toError : console;
    printBanner(progress);
    if (optionError) {
        err << *optionError << '\n';
        return -1;
    }
    if (parsed == ParseResult::exit) {
        progress.out() << optionText.str();
        progress.out().flush();
        return 0;
    }

    std::vector<std::string> inputs(args.begin() + 1, args.end());
    if (!checkInputs(inputs, err))
        return -1;

    // Whether the output can be written at all is known before anything is read.
    try {
        checkOutputPath(options.output);
    } catch (const SaveError& e) {
        err << "Error: " << printable(e.what()) << '\n';
        return 1;
    }
    // Only a file is replaced: a device or a pipe is written into, and asks nothing.
    if (target.kind == FileKind::regular) {
        if (!options.overwrite) {
            err << format("The output file %s already exists. Overwrite? (Y/N) ", {printable(options.output)});
            err.flush();
            if (!askOverwrite(in))
                return 0;
        } else {
            progress.notice("Overwriting %s.", {options.output});
        }
    }

    Merge merge(progress);
    try {
        readInputs(inputs, options, merge, progress);
        refuseToReplaceUnreadInput(merge, options.output);
        finish(options, merge, progress);
        progress.progress("Writing %s...", {options.output});
        WAD output(WADType::pwad);
        assemble(options, merge, output, progress);
        output.save(options.output);
    } catch (const std::exception& e) {
        err << "Error: " << printable(explain(e, merge)) << '\n';
        return 1;
    }

    progress.progress("Done.");
    return 0;
}

} // namespace torvanel
