#include "mergerun.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <memory>
#include <unordered_set>

#include "animatedlist.h"
#include "maplist.h"
#include "options.h"
#include "textlist.h"
#include "texturelist.h"
#include "util.h"
#include "wad.h"

namespace torvanel {

namespace {

// Any file system object of that name counts, a directory or a dangling link too.
bool pathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

void printBanner(Console& console) {
    console.writeColored(Color::none, "%s, version %d.%d.%d beta",
                         {"Torvanel", std::to_string(versionMajor), std::to_string(versionMinor),
                          std::to_string(versionPatch)});
    console.writeColored(Color::none, "Copyright (c) 2026 The Torvanel developers.");
    console.writeColored(Color::none, "Free software under the MIT licence; run torvanel --license to read it.");
    console.writeColored(Color::none, "");
    console.writeColored(Color::lightGreen, "This is a beta version, bugs may be present!");
    console.writeColored(Color::none, "");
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
            err << format("The file %s does not exists.", {path}) << '\n';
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
            console.writeColored(Color::lightGreen, "Not adding unused lump %s:%s", {ns.name, lump->name()});
    });
    *ns.lumps = std::move(kept);
}

int runMerge(std::vector<std::string> args, Console& console, std::ostream& err, std::istream& in) {
    printBanner(console);
    if (args.size() == 1) {
        console.writeColored(Color::none, helpText);
        return 0;
    }

    Options options;
    try {
        if (parseOptions(args, options, console.out()) == ParseResult::exit)
            return 0;
    } catch (const OptionError& e) {
        err << e.what() << '\n';
        return -1;
    }

    std::vector<std::string> inputs(args.begin() + 1, args.end());
    if (!checkInputs(inputs, err))
        return -1;

    if (pathExists(options.output)) {
        if (!options.overwrite) {
            err << format("The output file %s already exists. Overwrite? (Y/N) ", {options.output});
            err.flush();
            if (!askOverwrite(in))
                return 0;
        } else {
            console.writeColored(Color::lightGreen, "Overwriting %s.", {options.output});
        }
    }

    try {
        MapList maps(console);
        TextureList textures;
        NamespaceList namespaceList(console);
        AnimatedList animatedList(console);
        TextList textList(console);
        uint64_t inputBytes = 0;
        for (const std::string& path : inputs) {
            std::error_code ec;
            const uintmax_t size = std::filesystem::file_size(path, ec);
            inputBytes += ec ? 0 : size;
        }
        textList.limitJoins(inputBytes); // each joined text lump: at most 64 times the inputs, plus 64 MiB
        // Every list refers to the lumps of the inputs, so the inputs live until the save.
        std::vector<std::unique_ptr<WAD>> inputWads;

        for (const std::string& path : inputs) {
            console.writeColored(Color::none, "Adding %s...", {path});
            try {
                inputWads.push_back(std::make_unique<WAD>(path));
            } catch (const WadError& e) {
                console.writeColored(Color::lightRed, "Cannot read WAD: %s", {e.what()});
                continue;
            }
            WAD& wad = *inputWads.back();
            // The lists claim their lumps in a fixed order: textures, ANIMATED and SWITCHES,
            // maps, text lumps. The namespace list sees the WAD last, so that the lumps the
            // others marked used do not also become loose lumps.
            TextureList inputTextures;
            inputTextures.readWad(wad, path);
            if (inputTextures.strife() && !textures.strife()) {
                textures.setStrife(true);
                console.writeColored(Color::lightGreen, "Merging textures in Strife mode.");
            }
            textures.merge(inputTextures, console);
            animatedList.addWad(wad, path);
            maps.addWad(wad);
            if (options.mergeText)
                textList.addWad(wad);
            namespaceList.addWad(wad);
        }

        textures.rebuildPatchNames();
        if (options.filterPatches && !textures.patchNames().empty() && namespaceList.namespaces().contains("PP"))
            filterPatches(namespaceList.namespaces().get("PP"), textures.patchNames(), console);

        console.writeColored(Color::none, "Sorting...");
        if (options.sortLoose)
            namespaceList.loose().sortByKey();
        if (options.sortText && options.mergeText)
            textList.lumps().sortByKey();
        if (options.sortTextures)
            textures.sortByName(console);
        if (options.sortMaps)
            maps.maps().sortByKey();
        if (options.sortNs)
            namespaceList.sortNamespaces();

        console.writeColored(Color::none, "Writing %s...", {options.output});
        WAD output(WADType::pwad);
        namespaceList.writeLoose(output);
        if (options.mergeText)
            textList.writeTextLumps(output);
        if (!animatedList.animated().empty())
            animatedList.writeAnimated(output);
        if (!animatedList.switches().empty())
            animatedList.writeSwitches(output);
        textures.writeTextures(output);
        maps.writeMaps(output);
        namespaceList.writeNamespaces(output);
        output.save(options.output);
    } catch (const std::exception& e) {
        err << "Error: " << e.what() << '\n';
        return 1;
    }

    console.writeColored(Color::none, "Done.");
    return 0;
}

} // namespace torvanel
