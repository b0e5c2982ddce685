#include "mergerun.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "assembly.h"
#include "definitionrenaming.h"
#include "mapslotchecks.h"
#include "files.h"
#include "iwadpath.h"
#include "merge.h"
#include "options.h"
#include "outputchecks.h"
#include "report.h"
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

// The IWAD is read with the same checks as an input, but none of its lumps is copied:
// its textures are the base that the inputs' textures merge over.
void readIwad(const Options& options, Merge& merge, Console& console) {
    if (options.iwad.empty())
        return;
    console.progress("Reading IWAD %s...", {options.iwad});
    try {
        merge.iwad = std::make_unique<WAD>(options.iwad);
    } catch (const WadError& e) {
        throw WadError(format("Cannot read IWAD: %s", {e.what()}));
    }
    merge.iwadTextures.readWad(*merge.iwad, options.iwad, TextureList::Texture2::apart);
    merge.textures.mergeBase(merge.iwadTextures);
}

// The definitions of an input follow the maps it renamed before the text list joins
// them or the namespace list lets a later input replace them.
void followRenamedMaps(WAD& wad, const std::string& path, Merge& merge) {
    DefinitionRenaming followed = renameMapDefinitions(wad, path, merge.maps.renamingsOf(wad));
    for (CheckFinding& finding : followed.findings)
        merge.mapReferences.push_back(std::move(finding));
    merge.musicGiven.merge(followed.music);
    merge.skyGiven.merge(followed.sky);
}

// The maps that were renamed, in the order they were read, for a dry run.
void printRenamedMaps(const Merge& merge, Console& console) {
    if (merge.maps.renamings().empty())
        return;
    console.progress("Renamed maps:");
    for (const MapRenaming& renaming : merge.maps.renamings())
        console.progress(renaming.placed ? "  %s  from %s of %s (--map)" : "  %s  from %s of %s",
                         {renaming.to, renaming.from, renaming.input});
}

// Byte ranges to read ahead, a lump that starts within the last one's bytes or right
// after them joining it (lumps mostly lie back to back). Over a million lumps are an
// input made to be hostile, not one whose pages are worth reading ahead: past that many,
// nothing is.
class ReadAhead {
public:
    bool full() const { return given_ > kMostRanges; }
    void add(ByteView bytes, ByteView within) {
        if (bytes.empty() || full())
            return;
        ++given_;
        if (!ranges_.empty()) {
            PageRange& last = ranges_.back();
            if (last.within.data() == within.data() && bytes.data() >= last.bytes.data() &&
                bytes.data() <= last.bytes.end()) {
                if (bytes.end() > last.bytes.end())
                    last.bytes = ByteView(last.bytes.data(), static_cast<size_t>(bytes.end() - last.bytes.data()));
                return;
            }
        }
        ranges_.push_back({bytes, within});
    }
    std::vector<PageRange> take() { return full() ? std::vector<PageRange>() : std::move(ranges_); }

private:
    static constexpr size_t kMostRanges = 1 << 20;
    size_t given_ = 0;
    std::vector<PageRange> ranges_;
};

// The bytes of an input that the lists will read, most of them, in the order they lie in
// the directory: every lump but those of maps. A later input's map of the same name
// replaces a map whole, unread: the maps are read ahead once the inputs are all read
// (`bytesOfMaps`).
std::vector<PageRange> bytesToReadAhead(const WAD& wad) {
    ReadAhead ahead;
    if (!wad.file())
        return ahead.take();
    static const std::vector<LumpName> mapLumps(mapLumpNames.begin(), mapLumpNames.end());
    const Directory& lumps = wad.lumps();
    const ByteView whole = wad.file()->bytes();
    for (Directory::Position pos = 0; pos < lumps.length() && !ahead.full(); ++pos)
        if (std::find(mapLumps.begin(), mapLumps.end(), lumps.nameAt(pos)) == mapLumps.end())
            ahead.add(lumps.bytesAt(pos), whole);
    return ahead.take();
}

// The bytes of the maps the output will hold, as they lie in their inputs: read when the
// output is written.
std::vector<PageRange> bytesOfMaps(const MapList& maps) {
    ReadAhead ahead;
    maps.maps().forEach([&](const MapMarker& map) {
        if (!map.wad || !map.wad->file())
            return;
        const ByteView whole = map.wad->file()->bytes();
        for (Directory::Position pos = map.start; pos < map.end && !ahead.full(); ++pos)
            ahead.add(map.wad->lumps().bytesAt(pos), whole);
    });
    return ahead.take();
}

// Reads the inputs one at a time, in order, and hands each to the lists. The lists claim
// their lumps in a fixed order: textures, ANIMATED and SWITCHES, maps, text lumps,
// UMAPINFO, DEHACKED. The
// namespace list sees each input last, so that the lumps the others marked used do not
// also become loose lumps.
void readInputs(const std::vector<std::string>& paths, const Options& options, Merge& merge, Console& console) {
    merge.namespaces.setSpriteFrames(options.spriteFrames);
    readIwad(options, merge, console);
    // One joined text lump holds at most 64 times what all the inputs hold, plus 64 MiB:
    // entries that name the same block over and over cannot make gigabytes of it.
    uint64_t inputBytes = 0;
    for (const std::string& path : paths) {
        FileInfo info = inspectFile(path);
        inputBytes += info.kind == FileKind::regular ? info.size : 0;
    }
    merge.text.limitJoins(inputBytes);
    merge.umapinfo.limitBytes(inputBytes);
    merge.dehacked.limitBytes(inputBytes);

    for (size_t index = 0; index < paths.size(); ++index) {
        const std::string& path = paths[index];
        console.progress("Adding %s...", {path});
        try {
            merge.wads.push_back(std::make_unique<WAD>(path));
        } catch (const WadError& e) {
            console.warn("Cannot read WAD: %s", {e.what()});
            merge.inputs.push_back(ReportInput{path, nullptr, e.what()});
            continue;
        }
        WAD& wad = *merge.wads.back();
        merge.inputs.push_back(ReportInput{path, &wad, {}});
        merge.prefetcher.add(bytesToReadAhead(wad));
        TextureList inputTextures;
        inputTextures.readWad(wad, path);
        if (inputTextures.strife() && !merge.textures.strife()) {
            merge.textures.setStrife(true);
            console.notice("Merging textures in Strife mode.");
        }
        merge.textures.merge(std::move(inputTextures), console);
        merge.animated.addWad(wad, path);
        merge.maps.addWad(wad, path, index);
        followRenamedMaps(wad, path, merge);
        if (options.mergeText)
            merge.text.addWad(wad);
        merge.umapinfo.addWad(wad);
        merge.dehacked.addWad(wad, options.mergeDehacked);
        merge.namespaces.addWad(wad, path);
    }
    merge.prefetcher.add(bytesOfMaps(merge.maps));
}

// An input that could not be read was skipped; if the output is that very file, saving
// would replace it with a merge that does not hold it.
void refuseToReplaceUnreadInput(const Merge& merge, const std::string& output) {
    FileInfo target = inspectFile(output);
    if (target.kind == FileKind::missing)
        return;
    for (const ReportInput& input : merge.inputs) {
        if (input.wad)
            continue;
        const FileInfo info = inspectFile(input.path);
        if (info.kind != FileKind::missing && info.identity == target.identity)
            throw SaveError(format("Cannot write %s: it is the input %s, which could not be read; replacing it "
                                   "would lose it.",
                                   {output, input.path}));
    }
}

// Patch names, the patch filter and the sorts the options ask for.
void finish(const Options& options, Merge& merge, Console& console) {
    merge.textures.rebuildPatchNames();
    if (options.filterPatches && carriesTextures(merge) && !merge.textures.patchNames().empty() &&
        merge.namespaces.namespaces().contains("PP"))
        filterPatches(merge.namespaces.namespaces().get("PP"), merge.textures.patchNames(), console,
                      options.report.empty() ? nullptr : &merge.record);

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

// What a port would trip on in the finished output, each as a "Check: " warning.
void checkFinishedOutput(const Options& options, Merge& merge, Console& console) {
    std::vector<const WAD*> read;
    for (const auto& wad : merge.wads)
        read.push_back(wad.get());
    CheckedOutput out{&merge.output, &merge.parts, &merge.animated.animated(), &merge.textures};
    out.spriteFrames = options.spriteFrames;
    out.sortNs = options.sortNs;
    out.sortTextures = options.sortTextures;
    const std::vector<std::string> umapinfoMaps = merge.umapinfo.maps();
    out.umapinfoMaps = &umapinfoMaps;
    out.dehacked = &merge.dehacked;
    out.mergeDehacked = options.mergeDehacked;
    if (merge.iwad) {
        out.iwad = merge.iwad.get();
        out.texturesWritten = carriesTextures(merge);
        out.iwadTextures = &merge.iwadTextures;
    }
    merge.findings = checkOutput(out, read);
    merge.findings.insert(merge.findings.end(), merge.mapReferences.begin(), merge.mapReferences.end());
    for (CheckFinding& finding : checkMapSlots(merge.maps, merge.musicGiven, merge.skyGiven, &merge.output))
        merge.findings.push_back(std::move(finding));
    for (const CheckFinding& finding : merge.findings)
        console.warn("Check: %s", {finding.remedy.empty() ? finding.message : finding.message + " " + finding.remedy});
}

// Writes the report whole into its own file, which is put in place only by its
// `commit`: a report that cannot be written is found before the output replaces
// anything.
void writeReport(const Options& options, const Merge& merge, OutputFile& report) {
    ReportContent content{options.output, !options.dryRun, options.dryRun, merge.inputs, &merge.output, merge.parts,
                          &merge.record, merge.findings};
    const std::string json = reportJson(content);
    report.write(ByteView(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
    report.complete();
}

// A run whose process ends right after leaves its state here: still reachable from a
// static, so that no leak checker counts it, and freed by the system with the rest of
// the process (the list itself is never destroyed, so nothing in it is either).
void leaveForTheSystem(std::unique_ptr<Merge> merge) {
    static auto* left = new std::vector<std::unique_ptr<Merge>>;
    left->push_back(std::move(merge));
}

// Neither the output nor the report goes over the IWAD.
void checkNotTheIwad(const Options& options) {
    const FileInfo iwad = inspectFile(options.iwad);
    for (const std::string* path : {&options.output, &options.report}) {
        const FileInfo info = inspectFile(*path);
        if (!path->empty() && info.kind != FileKind::missing && iwad.kind != FileKind::missing &&
            info.identity == iwad.identity)
            throw SaveError(format("Cannot write %s: it is the IWAD %s.", {*path, options.iwad}));
    }
}

// The report goes to a file of its own: never over the output, an input or the IWAD,
// however it is spelt and whether or not the file exists yet.
void checkReportPath(const Options& options, const std::vector<std::string>& inputs) {
    const std::string& report = options.report;
    checkOutputPath(report);
    // A device such as the terminal takes both without either replacing the other: only
    // the same path twice is refused there.
    const bool device = inspectFile(report).kind == FileKind::characterDevice;
    if (namesSameFile(report, options.output) && (!device || report == options.output))
        throw SaveError(format("Cannot write the report to %s: it is the output.", {report}));
    for (const std::string& input : inputs)
        if (namesSameFile(report, input))
            throw SaveError(format("Cannot write the report to %s: it is the input %s.", {report, input}));
    if (!options.iwad.empty() && namesSameFile(report, options.iwad))
        throw SaveError(format("Cannot write %s: it is the IWAD %s.", {report, options.iwad}));
}

// Every file the run opened, whether or not it gave the output a lump, is still what
// was read: an input whose lumps were lost to a change, or whose bytes decided what
// replaced what, would otherwise leave a merge that misses them without a word.
void checkInputsUnchanged(const Merge& merge) {
    if (merge.iwad && merge.iwad->file() && merge.iwad->file()->changed())
        throw SaveError(format("%s changed while it was being read.", {merge.iwad->file()->path()}));
    for (const auto& wad : merge.wads)
        if (wad->file() && wad->file()->changed())
            throw SaveError(format("%s changed while it was being read.", {wad->file()->path()}));
}

// A failure that an input's change explains is reported as that change: zeros read
// from a file that shrank can make any list fail in its own words.
std::string explain(const std::exception& e, const Merge& merge) {
    try {
        checkInputsUnchanged(merge);
    } catch (const SaveError& changed) {
        return changed.what();
    }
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

std::optional<bool> askOverwrite(std::istream& in) {
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.size() == 1 && std::tolower(static_cast<unsigned char>(line[0])) == 'y';
}

void filterPatches(Namespace& ns, std::span<const LumpName> patchNames, Console& console, MergeRecord* record) {
    // Exact, case-sensitive membership, without scanning up to 32768 names for every
    // lump of the namespace.
    NameIndex<LumpName> inUse;
    inUse.reserve(patchNames.size());
    for (const LumpName name : patchNames)
        inUse.emplace(name, 0);
    LumpMap kept;
    ns.lumps->forEach([&](const LumpRef& lump) {
        if (inUse.contains(lump->key()))
            kept.append(lump->name(), lump);
        else {
            console.notice("Not adding unused lump %s:%s", {ns.name, lump->name()});
            if (record)
                record->drop(*lump, DropReason::unusedPatch);
        }
    });
    *ns.lumps = std::move(kept);
}

int runMerge(std::vector<std::string> args, Console& console, std::ostream& err, std::istream& in, AfterRun after) {
    if (args.size() == 1) {
        printBanner(console);
        console.out() << helpText << '\n';
        console.out().flush();
        return 0;
    }

    // The options are read before the banner is printed, so that the banner goes where
    // the progress goes: to the standard error when the output or the report is the
    // standard output itself (-o /dev/stdout), which then holds that and nothing else.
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
    const auto isStandardOutput = [](const FileInfo& info) {
        return (info.kind == FileKind::regular || info.kind == FileKind::pipe) && standardOutputIdentity() == info.identity;
    };
    const bool outputIsStandardOutput =
        !optionError && (isStandardOutput(target) || (!options.report.empty() && isStandardOutput(inspectFile(options.report))));
    Console& progress = outputIsStandardOutput ? toError : console;
    if (parsed == ParseResult::version) {
        console.out() << optionText.str();
        console.out().flush();
        return 0;
    }
    progress.setQuiet(options.quiet);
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
    std::vector<MapPlacement> placements;
    try {
        placements = parseMapPlacements(options.maps, inputs);
    } catch (const MapPlacementError& e) {
        err << e.what() << '\n';
        return -1;
    }
    if (!options.iwad.empty())
        options.iwad = findIwad(options.iwad);
    if (!options.iwad.empty() && !pathExists(options.iwad)) {
        err << format("The file %s does not exists.", {printable(options.iwad)}) << '\n';
        return -1;
    }

    // Whether the output and the report can be written at all is known before anything
    // is read.
    try {
        checkOutputPath(options.output);
        // The WAD's bytes would scramble the terminal, and nothing would be kept.
        if (isTerminal(options.output))
            throw SaveError(format("Cannot write %s: it is a terminal. Give a file with -o, or send the output to a "
                                   "file or a pipe.",
                                   {options.output}));
        if (!options.report.empty())
            checkReportPath(options, inputs);
        if (!options.iwad.empty())
            checkNotTheIwad(options);
    } catch (const SaveError& e) {
        err << "Error: " << printable(e.what()) << '\n';
        return 1;
    }
    // Only a file is replaced: a device or a pipe is written into, and asks nothing; nor
    // does a dry run, which replaces nothing. Nor does an empty file that is the standard
    // output (-o /dev/stdout > m.wad): the shell has just made it for this output, and it
    // holds nothing to keep. One that holds bytes (>> m.wad) is asked about as any other.
    const bool madeForThisOutput = outputIsStandardOutput && target.size == 0;
    if (target.kind == FileKind::regular && !madeForThisOutput) {
        if (options.overwrite) {
            progress.notice("Overwriting %s.", {options.output});
        } else if (!options.dryRun) {
            err << format("The output file %s already exists. Overwrite? (Y/N) ", {printable(options.output)});
            err.flush();
            const std::optional<bool> answer = askOverwrite(in);
            // A script or a job with nothing on its standard input cannot answer: that is
            // a failure to say, not a choice to keep the file.
            if (!answer) {
                err << "\nError: no answer, the standard input has ended. Give -w to overwrite "
                    << printable(options.output) << " without asking.\n";
                return 1;
            }
            if (!*answer)
                return 0;
        }
    }

    auto owned = std::make_unique<Merge>(progress, !options.report.empty());
    struct Release {
        std::unique_ptr<Merge>& merge;
        AfterRun after;
        ~Release() {
            if (after == AfterRun::endsProcess)
                leaveForTheSystem(std::move(merge));
        }
    } release{owned, after};
    Merge& merge = *owned;
    merge.maps.setRenumber(options.renumberMaps);
    merge.maps.setPlacements(std::move(placements));
    // The report's own file is made now, so that a folder it cannot be written in stops
    // the run before anything is read; it is filled only once the output is written
    // whole, and put in place after it.
    std::optional<OutputFile> report;
    try {
        if (!options.report.empty())
            report.emplace(options.report);
    } catch (const SaveError& e) {
        err << "Error: " << printable(e.what()) << '\n';
        return 1;
    }
    try {
        readInputs(inputs, options, merge, progress);
        refuseToReplaceUnreadInput(merge, options.output);
        finish(options, merge, progress);
        if (!options.dryRun)
            progress.progress("Writing %s...", {options.output});
        assemble(options, merge, progress);
        checkFinishedOutput(options, merge, progress);
        const auto beforeCommit = [&] {
            if (report)
                writeReport(options, merge, *report);
            checkInputsUnchanged(merge);
        };
        if (options.dryRun) {
            progress.progress("Would write %s: %s lumps, %s bytes.",
                              {options.output, std::to_string(merge.output.lumps().length()),
                               std::to_string(merge.output.savedSize(options.output))});
            beforeCommit();
            printRenamedMaps(merge, progress);
        } else {
            merge.output.save(options.output, beforeCommit);
        }
    } catch (const std::exception& e) {
        err << "Error: " << printable(explain(e, merge)) << '\n';
        return 1;
    }
    if (report) {
        try {
            report->commit();
        } catch (const SaveError& e) {
            // The output is in place by now: the message must not let anyone think that
            // nothing was written.
            std::string message = e.what();
            if (!options.dryRun)
                message += format("%s The output %s was written all the same.",
                                  {message.ends_with('.') ? "" : ".", options.output});
            err << "Error: " << printable(message) << '\n';
            return 1;
        }
    }

    progress.progress("Done.");
    return 0;
}

} // namespace torvanel
