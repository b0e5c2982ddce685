// The program's windows with every dialog answered in code (a replaced
// clsPlatform), for the window tests under the offscreen platform.
#pragma once

#include "appfixture.h"
#include "frmDuplicate.h"
#include "frmMain.h"
#include "frmSettings.h"
#include "modDialog.h"

#include <QApplication>
#include <QFrame>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

// The program's windows with every dialog answered in code.
struct Program {
    // Members are destroyed in reverse order, so duplicate and settings go before main, which was
    // passed to them, and the windows go before the config and platform they were built on. The
    // folder is removed last.
    TempDir dir;
    clsConfig config;
    clsPlatform platform;
    std::vector<std::pair<std::string, MessageKind>> messages;
    std::vector<std::vector<std::string>> openAnswers;  // answered in order
    std::vector<std::string> openTitles;
    std::string saveAnswer;
    std::vector<std::optional<std::string>> inputAnswers;  // nothing: cancelled
    std::vector<std::string> inputProposals;
    std::vector<bool> confirmAnswers;  // answered in order; No once they run out
    std::vector<std::string> confirmQuestions;
    std::vector<std::vector<std::string>> plans;  // each plan shown, a line with its indent
    bool writePlan = true;
    int quits = 0;
    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmSettings> settings;
    std::unique_ptr<frmDuplicate> duplicate;

    explicit Program(const std::string& ConfigText = "LastIWAD\t/some/iwad.wad\r\n") {
        dir.Write("torvanel.cfg", textBytes(ConfigText));
        config = LoadConfig(dir.File("torvanel.cfg"));
        platform.ProgramFolder = dir.File("");
        // File("") joins an empty name to the folder, which leaves a slash at the end: "/tmp/x/"
        // becomes "/tmp/x" here.
        if (platform.ProgramFolder.back() == '/') platform.ProgramFolder.pop_back();
        platform.ConfigFile = dir.File("torvanel.cfg");
        // The callbacks capture this, so a Program has to stay where it was built; after a move
        // they would still write to the old object.
        platform.OpenDialog = [this](QWidget*, const std::string& Title, const std::string&, const std::string&,
                                     unsigned) {
            openTitles.push_back(Title);
            // The answer is copied out before the erase that would destroy it. With the queue
            // empty the list is empty too, which is how a cancelled dialog looks.
            auto answer = openAnswers.empty() ? std::vector<std::string>{} : openAnswers.front();
            if (!openAnswers.empty()) openAnswers.erase(openAnswers.begin());
            return answer;
        };
        platform.SaveDialog = [this](QWidget*, const std::string&, const std::string&, const std::string&, unsigned,
                                     int&) { return saveAnswer; };
        platform.Message = [this](QWidget*, const std::string& Text, MessageKind Kind) {
            messages.emplace_back(Text, Kind);
        };
        platform.InputBox = [this](QWidget*, const std::string&, const std::string& Proposed) {
            inputProposals.push_back(Proposed);
            std::optional<std::string> answer = inputAnswers.empty() ? std::nullopt : inputAnswers.front();
            if (!inputAnswers.empty()) inputAnswers.erase(inputAnswers.begin());
            return answer;
        };
        platform.Confirm = [this](QWidget*, const std::string& Text) {
            confirmQuestions.push_back(Text);
            bool answer = !confirmAnswers.empty() && confirmAnswers.front();
            if (!confirmAnswers.empty()) confirmAnswers.erase(confirmAnswers.begin());
            return answer;
        };
        platform.ConfirmPlan = [this](QWidget*, const std::vector<std::pair<std::string, std::int32_t>>& Plan) {
            plans.emplace_back();
            // Two spaces for each indent step, so a line with indent 2 is recorded with four
            // spaces before it. The indent must not be negative, since it becomes a string length.
            for (const auto& [line, indent] : Plan) plans.back().push_back(std::string(2 * indent, ' ') + line);
            return writePlan;
        };
        platform.OpenDocument = [](const std::string&) { return true; };
        platform.Quit = [this] { ++quits; };
        // Tests change p.config and replace callbacks in p.platform after this point, so they rely
        // on the windows using these very objects and not copies.
        main = std::make_unique<frmMain>(config, platform);
        settings = std::make_unique<frmSettings>(config, main.get());
        duplicate = std::make_unique<frmDuplicate>(platform, main.get());
        main->SetWindows(settings.get(), duplicate.get());
    }

    std::vector<std::string> List() const { return main->PWADs(); }
    std::string ConfigFile() const { return Text(readFile(dir.File("torvanel.cfg"))); }
};

// Runs Answer once Dialog is showing modally: the run's log lines let timers fire before it opens.
inline void WhenShown(QWidget* Dialog, std::function<void()> Answer) {
    // The dialog is both the timer's parent and the connection's context, so if it is destroyed
    // first, Answer is not called. Ticks before the dialog is the active modal widget just return,
    // and the timer tries again 5 ms later.
    auto* timer = new QTimer(Dialog);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, Dialog, [timer, Dialog, Answer] {
        if (!Dialog->isVisible() || QApplication::activeModalWidget() != Dialog) return;
        // Stopped before Answer runs, because Answer may process events itself and another tick
        // would then run it a second time. The timer is inside its own signal here, hence
        // deleteLater.
        timer->stop();
        timer->deleteLater();
        Answer();
    });
    timer->start();
}

// A frame counts as highlighted when its background role holds the active highlight colour, so the
// dialog has to mark its choice through the frame's palette for this to see it.
inline bool Highlighted(QFrame* Frame) {
    return Frame->palette().color(QPalette::Window) == Frame->palette().color(QPalette::Active, QPalette::Highlight);
}

}  // namespace fixture
