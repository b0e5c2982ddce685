// Fixtures for the windowed program's tests: picture lumps built in code, and
// a merge run wired to a recording host instead of the main window.
#pragma once

#include "clsDuplicateChoice.h"
#include "clsMergeRun.h"
#include "modConfig.h"
#include "wadfixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

// One post of a picture column: its top row and its pixels.
struct Post {
    std::uint8_t Top;
    ByteString Pixels;
};

// A lump in the picture format: header, column table, each column's posts
// and the 255 that ends it.
inline ByteString Picture(std::int16_t Width, std::int16_t Height, const std::vector<std::vector<Post>>& Columns) {
    ByteString out(8 + 4 * Columns.size(), 0);
    auto put16 = [&](std::size_t At, std::int16_t V) {
        out[At] = static_cast<std::uint8_t>(V & 0xFF);
        out[At + 1] = static_cast<std::uint8_t>((V >> 8) & 0xFF);
    };
    put16(0, Width);
    put16(2, Height);
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        PutS32(out, 8 + 4 * i, static_cast<std::int32_t>(out.size()));
        for (const Post& post : Columns[i]) {
            out.push_back(post.Top);
            out.push_back(static_cast<std::uint8_t>(post.Pixels.size()));
            out.push_back(0);
            out.insert(out.end(), post.Pixels.begin(), post.Pixels.end());
            out.push_back(0);
        }
        out.push_back(255);
    }
    return out;
}

// A palette whose entry i is (i, 255 - i, i / 2).
inline ByteString Playpal() {
    ByteString data(768);
    for (int i = 0; i < 256; ++i) {
        data[3 * i] = static_cast<std::uint8_t>(i);
        data[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        data[3 * i + 2] = static_cast<std::uint8_t>(i / 2);
    }
    return data;
}

// A merge run whose host records the log, the message boxes and the
// questions, and answers each question through Answer.
struct RunHarness {
    clsConfig Config;
    clsDuplicateChoice Choice;
    ByteString Palette;
    std::vector<std::string> Log;
    std::vector<std::string> Inputs, Errors;
    std::vector<clsDuplicateQuestion> Questions;
    std::function<void(const clsDuplicateQuestion&, clsDuplicateChoice&)> Answer;
    // Asked after every log line, as the window asks whether the program is ending.
    std::function<bool()> Cancel;

    void Settings(std::initializer_list<const char*> On) {
        for (const char* key : {"EpisodeMapNames", "AutoPilot", "MergePatches", "MergeTextures", "MergeFlats",
                                "MergeSprites", "MergeMaps"})
            Config.Set(key, 0);
        for (const char* key : On) Config.Set(key, 1);
    }

    clsMergeRun::Result Run(const std::string& Iwad, const std::string& Dest, const std::vector<std::string>& Pwads) {
        clsMergeHost host;
        host.WriteLog = [this](const std::string& Message, std::int32_t Indent) {
            Log.push_back(std::string(2 * static_cast<std::size_t>(Indent), ' ') + Message);
        };
        host.ReportInput = [this](const std::string& Text) { Inputs.push_back(Text); };
        host.ReportError = [this](const std::string& Text) { Errors.push_back(Text); };
        host.AskDuplicate = [this](const clsDuplicateQuestion& Question) {
            Questions.push_back(Question);
            Choice.Setup(Question.Name, Question.TypeName);
            if (Answer) Answer(Question, Choice);
        };
        host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
        host.Cancelled = [this] { return Cancel && Cancel(); };
        clsMergeRun run(Config, Choice, Palette, host);
        return run.Start(Iwad, Dest, Pwads);
    }

    bool Logged(const std::string& Line) const {
        for (const auto& l : Log)
            if (l == Line) return true;
        return false;
    }
};

// Every lump of a WAD file: name (as LumpName shows it) and data.
struct LumpRecord {
    std::string Name;
    ByteString Data;
};

std::vector<LumpRecord> ReadLumps(const std::string& Path);

// The names of a PNAMES lump, trimmed, and the patch numbers of a TEXTURE1 lump in record order.
std::vector<std::string> PnamesOf(const ByteString& Pnames);
std::vector<std::int16_t> PatchNumbersOf(const ByteString& Texture1);

}  // namespace fixture
