// Hostile inputs that once froze torvanel-gui, each built in a temporary folder
// and put through the code that met it. One case per process, so that the peak
// memory printed belongs to that case alone:
//
//   hash                 3,000 patch entries of one name aliasing one 8 MiB region,
//                        merged headless with auto-pilot (every entry is a duplicate)
//   preview N            a texture of N placements of a patch whose 256 columns all
//                        point at one column of 250 overlapping posts, composed for
//                        the duplicate dialog
//   texture1-shared      a 17 MB TEXTURE1 whose 4.2 million offsets all point at one
//                        record of 4 patches, loaded into a texture list
//   texture1-overlap     a 17 MB TEXTURE1 of 1.7 million records 10 bytes apart, each
//                        reading the next one's bytes as 10 patches, loaded
//   texture1-file PATH   the TEXTURE1 of a real WAD, loaded (for comparison)
//
// Prints the input's size (the file, or for TEXTURE1 the lump), the time and the
// peak memory above what the process held before the case ran.
#include "clsError.h"
#include "clsMergeRun.h"
#include "clsResourceList.h"
#include "clsTextureList.h"
#include "clsWAD.h"
#include "modBytes.h"
#include "modConfig.h"
#include "modPreview.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::string Name;
    std::int32_t Offset, Size;
};

// A WAD file of Data (placed after the header) and a directory of entries into it.
ByteString Wad(const char* Id, const ByteString& Data, const std::vector<Entry>& Entries) {
    clsByteWriter out;
    out.WriteName(Id, 4);
    out.WriteS32(static_cast<std::int32_t>(Entries.size()));
    out.WriteS32(static_cast<std::int32_t>(12 + Data.size()));
    ByteString file = out.Take();
    file.insert(file.end(), Data.begin(), Data.end());
    clsByteWriter dir;
    for (const Entry& e : Entries) {
        dir.WriteS32(e.Offset);
        dir.WriteS32(e.Size);
        dir.WriteName(e.Name);
    }
    file.insert(file.end(), dir.Bytes().begin(), dir.Bytes().end());
    return file;
}

// Lumps back to back, each its own data.
ByteString Lumps(const char* Id, const std::vector<std::pair<std::string, ByteString>>& Lumps) {
    ByteString data;
    std::vector<Entry> entries;
    for (const auto& [name, bytes] : Lumps) {
        entries.push_back({name, static_cast<std::int32_t>(12 + data.size()), static_cast<std::int32_t>(bytes.size())});
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return Wad(Id, data, entries);
}

struct Folder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("torvanel-gui-hostile-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(Path); }
    ~Folder() { std::filesystem::remove_all(Path); }
    std::string Write(const std::string& Name, const ByteString& Data) const {
        std::string path = (Path / Name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()),
                                                    static_cast<std::streamsize>(Data.size()));
        return path;
    }
};

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Measure(const char* What, std::uintmax_t InputBytes, const std::function<void()>& Work) {
    long before = PeakKiB();
    auto start = std::chrono::steady_clock::now();
    std::string outcome = "done";
    try {
        Work();
    } catch (const clsError& error) {
        outcome = "refused: " + error.Description;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long peak = PeakKiB() - before;
    std::printf("%s: input %ju bytes, %.3f s, peak memory +%ld KiB (%.1fx the input), %s\n", What, InputBytes,
                seconds, peak, 1024.0 * static_cast<double>(peak) / static_cast<double>(InputBytes), outcome.c_str());
}

void Hash(const Folder& F) {
    ByteString playpal(768, 0);
    std::string iwad = F.Write("iwad.wad", Lumps("IWAD", {{"PLAYPAL", playpal}}));
    const std::int32_t region = 8 << 20;
    ByteString data(static_cast<std::size_t>(region), 7);
    std::vector<Entry> entries{{"P_START", 12, 0}};
    for (int i = 0; i < 3000; ++i) entries.push_back({"ALIAS", 12, region});
    entries.push_back({"P_END", 12 + region, 0});
    std::string pwad = F.Write("alias.wad", Wad("PWAD", data, entries));
    Measure("hash: 3000 entries aliasing one 8 MiB region", std::filesystem::file_size(pwad), [&] {
        clsConfig config;
        for (const char* key : {"AutoPilot", "MergePatches"}) config.Set(key, 1);
        clsMergeHost host;
        host.WriteLog = [](const std::string&, std::int32_t, clsLogKind) {};
        host.ReportInput = host.ReportError = [](const std::string& Text) { std::fprintf(stderr, "%s\n", Text.c_str()); };
        host.AskDuplicate = [](const clsDuplicateQuestion&) { return clsDuplicateAnswer(); };
        host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
        clsMergeRun run(config, host);
        if (run.Start(iwad, (F.Path / "out.wad").string(), {pwad}) != clsMergeRun::Finished)
            throw clsError(-1, "bench", "the run did not finish");
    });
}

void Preview(const Folder& F, int Placements) {
    // 256 columns, all at one column of 250 posts that each cover rows 0 to 254.
    clsByteWriter patch;
    patch.WriteS16(256);
    patch.WriteS16(128);
    patch.WriteS32(0);
    for (int i = 0; i < 256; ++i) patch.WriteU32(8 + 4 * 256);
    for (int p = 0; p < 250; ++p) {
        patch.WriteName(std::string{'\0', static_cast<char>(255), '\0'}, 3);
        patch.WriteName(std::string(255, static_cast<char>(p)), 255);
        patch.WriteZeros(1);
    }
    patch.WriteName(std::string(1, static_cast<char>(255)), 1);
    clsByteWriter pnames;
    pnames.WriteS32(1);
    pnames.WriteName("HOSTILE");
    clsByteWriter texture1;
    texture1.WriteS32(1);
    texture1.WriteS32(8);
    texture1.WriteName("TEX");
    texture1.WriteZeros(4);
    texture1.WriteS16(256);
    texture1.WriteS16(128);
    texture1.WriteZeros(4);
    texture1.WriteS16(static_cast<std::int16_t>(Placements));
    for (int i = 0; i < Placements; ++i) {
        // Every placement at its own offset, so none is a copy of another.
        texture1.WriteS16(static_cast<std::int16_t>(i % 181 - 90));
        texture1.WriteS16(static_cast<std::int16_t>(i / 181 % 181 - 90));
        texture1.WriteS16(0);
        texture1.WriteZeros(4);
    }
    std::string path = F.Write("preview.wad", Lumps("PWAD", {{"PNAMES", pnames.Take()},
                                                             {"TEXTURE1", texture1.Take()},
                                                             {"P_START", {}},
                                                             {"HOSTILE", patch.Take()},
                                                             {"P_END", {}}}));
    auto wad = std::make_shared<clsWAD>();
    wad->WadOpen(path);
    clsResourceList patches;
    patches.LoadFromWAD(wad, false);
    clsTextureList textures;
    textures.LoadFromWAD(*wad, false);
    textures.RemapPatchNames();
    ByteString palette(768, 0);
    std::string what = "preview: a texture of " + std::to_string(Placements) + " placements of an overlapping patch";
    Measure(what.c_str(), std::filesystem::file_size(path), [&] {
        clsPreview preview = PreviewTexture(palette, *textures.GetTexture(0), patches);
        if (preview.Placeholder) throw clsError(-1, "bench", "a placeholder was drawn");
    });
}

void LoadTexture1(const char* What, const std::string& Path) {
    clsWAD wad;
    wad.WadOpen(Path);
    std::int32_t t = wad.NumForName("TEXTURE1");
    if (t == -1) throw clsError(-1, "bench", Path + " has no TEXTURE1");
    // Measured against the lump itself: it is what the list is made from.
    std::string what = std::string(What) + ", its TEXTURE1";
    Measure(what.c_str(), static_cast<std::uintmax_t>(wad.LumpSize(t)), [&] {
        clsTextureList list;
        list.LoadFromWAD(wad, false);
        std::printf("  %d textures loaded\n", list.nTextures());
    });
}

ByteString Pnames4() {
    clsByteWriter pnames;
    pnames.WriteS32(4);
    for (const char* name : {"P0", "P1", "P2", "P3"}) pnames.WriteName(name);
    return pnames.Take();
}

// Loads the file in a fresh process, so that building it does not count.
void LoadTexture1Apart(const char* What, const std::string& Path) {
    std::fflush(stdout);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string command = "'" + self + "' texture1-file '" + Path + "' '" + What + "'";
    if (std::system(command.c_str()) != 0) throw clsError(-1, "bench", "the load failed");
}

void Texture1Shared(const Folder& F) {
    const std::int32_t count = 4200000;
    clsByteWriter lump;
    lump.WriteS32(count);
    const std::uint32_t record = 4 + 4 * static_cast<std::uint32_t>(count);
    for (std::int32_t i = 0; i < count; ++i) lump.WriteU32(record);
    lump.WriteName("SHARED");
    lump.WriteZeros(4);
    lump.WriteS16(64);
    lump.WriteS16(64);
    lump.WriteZeros(4);
    lump.WriteS16(4);
    for (std::int16_t p = 0; p < 4; ++p) {
        lump.WriteS16(0);
        lump.WriteS16(0);
        lump.WriteS16(p);
        lump.WriteZeros(4);
    }
    LoadTexture1Apart("texture1-shared",
                      F.Write("shared.wad", Lumps("PWAD", {{"PNAMES", Pnames4()}, {"TEXTURE1", lump.Take()}})));
}

void Texture1Overlap(const Folder& F) {
    // Record k starts 10 bytes after record k - 1: its patch count is the last two
    // bytes of the earlier record's k-th placement, which all say 10.
    const std::int32_t count = 1700000;
    clsByteWriter lump;
    lump.WriteS32(count);
    const std::uint32_t first = 4 + 4 * static_cast<std::uint32_t>(count);
    for (std::int32_t i = 0; i < count; ++i) lump.WriteU32(first + 10 * static_cast<std::uint32_t>(i));
    lump.WriteName("OVERLAP");
    lump.WriteZeros(4);
    lump.WriteS16(64);
    lump.WriteS16(64);
    lump.WriteZeros(4);
    lump.WriteS16(10);
    for (std::int32_t p = 0; p < count + 10; ++p) {
        lump.WriteS16(0);
        lump.WriteS16(0);
        lump.WriteS16(0);
        lump.WriteS16(0);
        lump.WriteS16(10);
    }
    LoadTexture1Apart("texture1-overlap",
                      F.Write("overlap.wad", Lumps("PWAD", {{"PNAMES", Pnames4()}, {"TEXTURE1", lump.Take()}})));
}

}  // namespace

int main(int argc, char** argv) {
    std::string which = argc > 1 ? argv[1] : "";
    try {
        Folder folder;
        if (which == "hash") {
            Hash(folder);
        } else if (which == "preview" && argc > 2) {
            Preview(folder, std::atoi(argv[2]));
        } else if (which == "texture1-shared") {
            Texture1Shared(folder);
        } else if (which == "texture1-overlap") {
            Texture1Overlap(folder);
        } else if (which == "texture1-file" && argc > 2) {
            LoadTexture1(argc > 3 ? argv[3] : "texture1-file", argv[2]);
        } else {
            std::fprintf(stderr,
                         "usage: %s hash | preview PLACEMENTS | texture1-shared | texture1-overlap | "
                         "texture1-file WAD\n",
                         argv[0]);
            return 2;
        }
    } catch (const clsError& error) {
        std::fprintf(stderr, "%s: %s\n", error.Source.c_str(), error.Description.c_str());
        return 1;
    }
    return 0;
}
