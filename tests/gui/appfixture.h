// Fixtures for the windowed program's tests: picture lumps built in code, and
// a merge run wired to a recording host instead of the main window.
#pragma once

#include "clsDuplicateChoice.h"
#include "clsMergeRun.h"
#include "modConfig.h"
#include "wadfixture.h"

#include "picturebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

using testwad::pictureLump;
using testwad::playpalLump;
using testwad::Post;

// A merge run whose host records the log, the message boxes and the
// questions, and answers each question through Answer, which works the
// dialog's state (Choice) as the user's clicks would.
struct RunHarness {
    clsConfig Config;
    clsDuplicateChoice Choice;
    ByteString Palette;
    std::vector<std::string> Log;
    std::vector<std::string> Inputs, Errors;
    std::vector<clsDuplicateQuestion> Questions;
    std::vector<clsLogKind> Kinds;      // of each line of Log
    std::vector<std::string> Progress;  // "What step/steps"
    // The plan as ConfirmPlan was shown it, and how it is answered.
    std::vector<std::string> Plan;
    bool WritePlan = true;
    std::function<void(const clsDuplicateQuestion&, clsDuplicateChoice&)> Answer;
    // Changes the answer after the dialog's state gave it (Back, RestOfPWAD).
    std::function<void(const clsDuplicateQuestion&, clsDuplicateAnswer&)> Amend;
    // Asked after every log line, as the window asks whether the program is ending.
    std::function<bool()> Cancel;
    // Changes the host's answers before the run (ConfirmReplace, ConfirmLoss, ReviewDuplicates).
    std::function<void(clsMergeHost&)> Host;

    void Settings(std::initializer_list<const char*> On) {
        for (Setting key : WindowFlags) Config.Set(key, 0);
        for (Setting key : LaterFlags) Config.Set(key, 0);
        for (const char* key : On) Config.Set(key, 1);
    }

    clsMergeRun::Result Run(const std::string& Iwad, const std::string& Dest, const std::vector<std::string>& Pwads) {
        clsMergeHost host;
        host.WriteLog = [this](const std::string& Message, std::int32_t Indent, clsLogKind Kind) {
            Log.push_back(std::string(2 * static_cast<std::size_t>(Indent), ' ') + Message);
            Kinds.push_back(Kind);
        };
        host.ConfirmPlan = [this](const std::vector<std::pair<std::string, std::int32_t>>& Lines) {
            for (const auto& [line, indent] : Lines)
                Plan.push_back(std::string(2 * static_cast<std::size_t>(indent), ' ') + line);
            return WritePlan;
        };
        host.ReportInput = [this](const std::string& Text) { Inputs.push_back(Text); };
        host.ReportError = [this](const std::string& Text) { Errors.push_back(Text); };
        host.AskDuplicate = [this](const clsDuplicateQuestion& Question) {
            Questions.push_back(Question);
            Choice.Setup(Question);
            if (Answer) Answer(Question, Choice);
            clsDuplicateAnswer answer = Choice.Answer();
            if (Amend) Amend(Question, answer);
            return answer;
        };
        host.FileExists = [](const std::string& Path) { return std::filesystem::is_regular_file(Path); };
        host.StopRequested = [this] { return Cancel && Cancel(); };
        host.Progress = [this](const std::string& What, std::int32_t Step, std::int32_t Steps) {
            Progress.push_back(What + " " + std::to_string(Step) + "/" + std::to_string(Steps));
        };
        if (Host) Host(host);
        clsMergeRun run(Config, host);
        clsMergeRun::Result result = run.Start(Iwad, Dest, Pwads);
        Palette = run.Palette();
        return result;
    }

    // The log up to "Finished." without the plan (PlanInLog), and the summary after it.
    std::vector<std::string> UntilFinished() const {
        auto end = std::find(Log.begin(), Log.end(), "Finished.");
        std::vector<std::string> lines;
        bool inPlan = false;
        for (auto line = Log.begin(); line != (end == Log.end() ? end : end + 1); ++line) {
            inPlan = *line == "Plan:" || (inPlan && line->starts_with("  "));
            if (!inPlan) lines.push_back(*line);
        }
        return lines;
    }
    // The plan as the log has it: "Plan:" and the indented lines after it.
    std::vector<std::string> PlanInLog() const {
        auto start = std::find(Log.begin(), Log.end(), "Plan:");
        auto end = start;
        while (end != Log.end() && (end == start || end->starts_with("  "))) ++end;
        return std::vector<std::string>(start, end);
    }
    std::vector<std::string> Summary() const {
        auto end = std::find(Log.begin(), Log.end(), "Finished.");
        return std::vector<std::string>(end == Log.end() ? end : end + 1, Log.end());
    }

    bool Logged(const std::string& Line) const {
        for (const auto& l : Log)
            if (l == Line) return true;
        return false;
    }
};

// Every lump of a WAD file as the fixture kit reads it: name (the bytes of its
// field before the first zero) and data.
struct LumpRecord {
    std::string Name;
    ByteString Data;
};

std::vector<LumpRecord> ReadLumps(const std::string& Path);

// An IWAD with a palette, two patches, a flat, a sprite, PNAMES and two textures.
ByteString SmallIwad();
std::vector<std::string> Names(const std::vector<LumpRecord>& Lumps);
const LumpRecord& Find(const std::vector<LumpRecord>& Lumps, const std::string& Name);

// A merge run's test: a folder with SmallIwad in it, a harness and the destination's path.
class MergeTest : public ::testing::Test {
protected:
    TempDir dir;
    RunHarness run;
    std::string iwad = dir.Write("iwad.wad", SmallIwad());
    std::string dest = dir.File("out.wad");

    // The run stopped before writing: the stop logged, no "Creating" line, no
    // error, the destination as it was and Files files left in the folder
    // (no temporary).
    void ExpectNothingWritten(const ByteString& Before, std::ptrdiff_t Files) const;
};

// The names of a PNAMES lump, and the patch numbers of a Doom-layout TEXTURE1 lump in record order.
std::vector<std::string> PnamesOf(const ByteString& Pnames);
std::vector<std::int16_t> PatchNumbersOf(const ByteString& Texture1);

}  // namespace fixture
