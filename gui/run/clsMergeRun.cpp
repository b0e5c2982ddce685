#include "clsMergeRun.h"

#include "clsError.h"
#include "clsMergePass.h"
#include "clsMergeState.h"
#include "clsWAD.h"
#include "modConfig.h"
#include "modDestination.h"
#include "modPlan.h"
#include "modSections.h"
#include "modSHA256.h"
#include "modSummary.h"
#include "modUtil.h"

#include <filesystem>

namespace {

// The message for an input that does not open: the file's name, then why.
std::string OpenProblem(const std::string& Path, const clsError& Error) {
    // The system's errors already name the file.
    if (Error.Number != -1) return Error.Description;
    return std::filesystem::path(Path).filename().string() + ": " + Error.Description;
}

std::string FileName(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

// The user (the Stop button, the dialog, the review, the plan, the program's exit) asked the run to stop.
struct StopAsked {};
// The user asked the dialog for the previous duplicate.
struct BackAsked {};

}  // namespace

clsMergeRun::clsMergeRun(clsConfig& Config, clsMergeHost Host) : Config_(Config), Host_(std::move(Host)) {}

clsMergeRun::~clsMergeRun() = default;

clsMergeRun::Result clsMergeRun::Reject(const std::string& Message) {
    Host_.ReportInput(Message);
    Host_.WriteLog(Message, 0, clsLogKind::Decision);
    return InputRejected;
}

clsMergeRun::Result clsMergeRun::Start(const std::string& IWAD, const std::string& Dest,
                                       const std::vector<std::string>& PWADs) {
    if (IWAD.empty() || !Host_.FileExists(IWAD)) return Reject("No IWAD selected.");
    if (Dest.empty()) return Reject("No destination WAD selected.");
    if (PWADs.empty()) return Reject("No PWADs added to the list.");

    // A signal that ends the program removes the temporary destination; a
    // file size limit fails the write instead of ending the program. (Once:
    // the program's start-up has usually installed them already.)
    torvanel::installSignalHandlers();
    std::string failure;
    Lines summary;
    Result result = Finished;
    {
        clsRunInputs inputs;
        // Everything that can be wrong with the inputs is found before the first
        // question, so no answer the user gives is thrown away by it.
        if (std::string problem = CheckInputs(inputs, IWAD, Dest, PWADs); !problem.empty()) return Reject(problem);
        if (!ConfirmReplace(inputs)) {
            Host_.WriteLog("Merge cancelled. " + Dest + " is unchanged.", 0, clsLogKind::Decision);
            return InputRejected;
        }
        try {
            summary = Run(inputs);
        } catch (const StopAsked&) {
            result = Stopped;
        } catch (const clsError& error) {
            result = Stopped;
            failure = error.Description;
        } catch (const std::exception& error) {
            result = Stopped;
            failure = error.what();
        }
        ReviewPass_.reset();
        Silent_ = false;
        // The inputs go here, closing every source file and removing the
        // temporary destination of a run that stopped.
    }
    if (result == Stopped) {
        if (!failure.empty()) Host_.WriteLog("Error: " + failure, 0, clsLogKind::Decision);
        Host_.WriteLog("Merge stopped. " + Dest + " is unchanged.", 0, clsLogKind::Decision);
        if (!failure.empty()) Host_.ReportError(failure);
        return Stopped;
    }
    Host_.WriteLog("Finished.", 0, clsLogKind::Decision);
    for (const auto& [line, indent] : summary) Host_.WriteLog(line, indent, clsLogKind::Decision);
    return Finished;
}

std::string clsMergeRun::CheckInputs(clsRunInputs& Inputs, const std::string& IWAD, const std::string& Dest,
                                     const std::vector<std::string>& PWADs) {
    Inputs.Dest = Dest;
    // The destination is written where its path leads: through a link, to the
    // link's file (a dangling link's too), so the link stays a link.
    Inputs.Target = torvanel::inspectFile(Dest);
    Inputs.TargetExists = Inputs.Target.kind != torvanel::FileKind::missing;
    if (Inputs.TargetExists) {
        if (Inputs.Target.kind == torvanel::FileKind::folder) return Dest + " is a folder. Choose a destination WAD file.";
        if (Inputs.Target.kind != torvanel::FileKind::regular)
            return Dest + " is not a regular file. Choose a destination WAD file.";
        if (SameFile(Inputs.Target, IWAD))
            return "The destination " + Dest + " is the IWAD. Choose another destination WAD.";
    }
    try {
        Inputs.IWAD = std::make_shared<clsWAD>();
        Inputs.IWAD->WadOpen(IWAD);
    } catch (const clsError& error) {
        return OpenProblem(IWAD, error);
    }
    for (const std::string& path : PWADs) {
        try {
            auto pwad = std::make_shared<clsWAD>();
            pwad->WadOpen(path);
            Inputs.PWADs.push_back(std::move(pwad));
        } catch (const clsError& error) {
            return OpenProblem(path, error);
        }
        if (Inputs.TargetExists && Inputs.DestPWAD == -1 && SameFile(Inputs.Target, path))
            Inputs.DestPWAD = static_cast<std::int32_t>(Inputs.PWADs.size() - 1);
    }
    // The folder must take the temporary file the destination is built in
    // (made and removed again here).
    try {
        OpenDestination(Dest);
    } catch (const clsError& error) {
        return error.Description;
    }
    return std::string();
}

bool clsMergeRun::ConfirmReplace(clsRunInputs& Inputs) {
    if (!Inputs.TargetExists || !Host_.ConfirmReplace) return true;
    const std::string& dest = Inputs.Dest;
    if (Inputs.DestPWAD == -1) return Host_.ConfirmReplace(dest, dest + " already exists.\nDo you want to replace it?");
    const clsWAD& pwad = *Inputs.PWADs[static_cast<std::size_t>(Inputs.DestPWAD)];
    const clsLeftOut lost = LeftOut(pwad, LumpFates(pwad, clsMergeKinds::FromConfig(Config_)));
    const std::string question = dest + " already exists and is one of the PWADs to merge.\nDo you want to replace it?";
    if (lost.Lumps == 0) return Host_.ConfirmReplace(dest, question);
    const std::string loss = dest + " already exists and is one of the PWADs to merge.\n" + std::to_string(lost.Lumps) +
                             " of its lumps will not be in the result (" +
                             lost.Kinds + ").\nDo you want to replace it?";
    return Host_.ConfirmLoss ? Host_.ConfirmLoss(dest, loss) : Host_.ConfirmReplace(dest, loss);
}

void clsMergeRun::Log(const std::string& Message, std::int32_t Indent, clsLogKind Kind) {
    // Every log line lets the window's events run; a stop asked for meanwhile ends the run here.
    if (!Silent_) Host_.WriteLog(Message, Indent, Kind);
    if (Host_.StopRequested && Host_.StopRequested()) throw StopAsked{};
}

void clsMergeRun::Progress(const std::string& What) {
    if (Host_.Progress) Host_.Progress(What, Step_, Steps_);
    ++Step_;
}

clsMergeRun::Lines clsMergeRun::Run(clsRunInputs& Inputs) {
    const clsMergeKinds kinds = clsMergeKinds::FromConfig(Config_);
    // One step for the IWAD, one for each kind of each PWAD, one for the destination.
    const std::int32_t perPWAD = kinds.Patches + kinds.Flats + kinds.Sprites + kinds.Textures + kinds.Maps + kinds.Carry;
    Steps_ = 2 + perPWAD * static_cast<std::int32_t>(Inputs.PWADs.size());
    Step_ = 0;
    // Nothing of an earlier Start is given again.
    Mode_ = Mode::Ask;
    Silent_ = false;
    Given_.clear();
    Replayed_ = 0;
    InitSHA256();
    const bool autoPilot = Config_.Flag(Setting::AutoPilot);
    if (autoPilot) Log("Auto-pilot enabled.", 0);
    Log("Loading IWAD...", 0);
    Progress("IWAD");
    LoadPalette(Inputs);

    if (!autoPilot && Config_.Flag(Setting::ReviewInList) && Host_.ReviewDuplicates) Review(Inputs);
    std::unique_ptr<clsMergePass> pass = Merge(Inputs);

    std::vector<clsSection> sections = DestinationSections(pass->Merged(), Inputs, pass->Kinds());
    const bool palette = Palette_.size() >= 768;
    const Lines plan = PlanLines(pass->Merged(), Inputs, {LumpCount(sections), palette});
    for (const auto& [line, indent] : plan) Log(line, indent, clsLogKind::Decision);
    if (!autoPilot && Host_.ConfirmPlan && !Host_.ConfirmPlan(plan)) throw StopAsked{};

    Write(Inputs, sections);
    return Summary(*pass);
}

void clsMergeRun::Write(clsRunInputs& Inputs, const std::vector<clsSection>& Sections) {
    Log("Creating " + Inputs.Dest + "...", 0);
    Progress("Writing the destination");
    Inputs.Output = OpenDestination(Inputs.Dest);
    const std::string& temporary = Inputs.Output->temporaryPath();
    try {
        clsWAD dest;
        dest.WadNew(temporary);
        for (const clsSection& section : Sections) {
            Log(section.What, 1);
            if (section.Write) section.Write(dest);
        }
        Log("Cleaning up...", 0);
        dest.Update();
        dest.WadClose();
    } catch (const clsError& error) {
        throw AboutDestination(error, temporary, Inputs.Dest);
    }
    // What was written came from inputs that are still the files they were.
    Inputs.IWAD->CheckUnchanged("clsMergeRun.Start");
    for (const auto& pwad : Inputs.PWADs) pwad->CheckUnchanged("clsMergeRun.Start");
    CommitDestination(*Inputs.Output);
}

void clsMergeRun::LoadPalette(clsRunInputs& Inputs) {
    Log("Loading palette...", 1);
    // Without a PLAYPAL the previews show placeholders; nothing is read outside the IWAD's lumps.
    std::int32_t playpal = Inputs.IWAD->NumForName("PLAYPAL");
    Palette_ = playpal == -1 ? ByteString() : Inputs.IWAD->LumpGet(playpal);
    if (playpal == -1)
        Log("Warning: the IWAD has no PLAYPAL; the duplicate dialog shows placeholders instead of pictures.", 1,
            clsLogKind::Decision);
    else if (Palette_.size() < 768)
        Log("Warning: the IWAD's PLAYPAL is shorter than one palette (768 bytes); the duplicate dialog shows "
            "placeholders instead of pictures.",
            1, clsLogKind::Decision);
}

std::unique_ptr<clsMergePass> clsMergeRun::NewPass(clsRunInputs& Inputs) {
    clsPassHost host;
    host.Log = [this](const std::string& Message, std::int32_t Indent, clsLogKind Kind) { Log(Message, Indent, Kind); };
    host.Progress = [this](const std::string& What) { Progress(What); };
    host.Decide = [this](clsDuplicateQuestion& Question, std::size_t PWAD) { return Decide(Question, PWAD); };
    Met_.clear();
    Step_ = 1;
    return std::make_unique<clsMergePass>(Config_, Inputs, Palette_, std::move(host));
}

std::unique_ptr<clsMergePass> clsMergeRun::Merge(clsRunInputs& Inputs) {
    for (;;) {
        std::unique_ptr<clsMergePass> pass = NewPass(Inputs);
        try {
            pass->Run();
            return pass;
        } catch (const BackAsked&) {
            const Given& back = Given_.back();
            Log("Back to " + LowerCase(back.TypeName) + " " + back.Where.Name + " of " +
                    FileName(Inputs.PWADs[back.Where.PWAD]->WadName()),
                2, clsLogKind::Decision);
            Given_.pop_back();
            // The new pass gives the answers before it again, unseen, and asks that one anew.
            Replayed_ = 0;
            Silent_ = true;
        }
    }
}

void clsMergeRun::Review(clsRunInputs& Inputs) {
    clsDuplicateReview review;
    auto take = [this, &review] {
        Reviewed_.clear();
        for (const clsReviewItem& item : review.Items)
            Reviewed_[{static_cast<std::size_t>(item.PWAD), item.Question.Kind, item.Question.Name, item.Occurrence}] =
                item.Answer;
    };
    review.Refresh = [this, &Inputs, &review, take] {
        take();
        Gather(Inputs, review);
    };
    Gather(Inputs, review);
    if (!Host_.ReviewDuplicates(review)) throw StopAsked{};
    take();
    ReviewPass_.reset();
    Mode_ = Mode::Apply;
}

void clsMergeRun::Gather(clsRunInputs& Inputs, clsDuplicateReview& Review) {
    // A pass that only gathers the duplicates, each answered as the review has it so far.
    Review.Items.clear();
    Mode_ = Mode::Gather;
    Gathering_ = &Review;
    Silent_ = true;
    ReviewPass_ = NewPass(Inputs);
    ReviewPass_->Run();
    Silent_ = false;
    Gathering_ = nullptr;
    const auto count = static_cast<std::int32_t>(Review.Items.size());
    for (std::int32_t i = 0; i < count; ++i) {
        Review.Items[static_cast<std::size_t>(i)].Question.Number = i + 1;
        Review.Items[static_cast<std::size_t>(i)].Question.Count = count;
    }
}

clsDuplicateAnswer clsMergeRun::Decide(clsDuplicateQuestion& Question, std::size_t PWAD) {
    Key where{PWAD, Question.Kind, Question.Name, 0};
    where.Occurrence = Met_[where]++;
    if (Mode_ == Mode::Ask) return Ask(Question, where);
    const auto reviewed = Reviewed_.find(where);
    clsDuplicateAnswer answer = reviewed == Reviewed_.end() ? clsDuplicateAnswer() : reviewed->second;
    // The review answers each duplicate alone.
    answer.Always = answer.RestOfPWAD = answer.Back = answer.Stopped = false;
    if (Mode_ == Mode::Gather)
        Gathering_->Items.push_back({Question, static_cast<std::int32_t>(PWAD), answer, where.Occurrence});
    return answer;
}

clsDuplicateAnswer clsMergeRun::Ask(clsDuplicateQuestion& Question, const Key& Where) {
    if (Replayed_ < Given_.size()) return Given_[Replayed_++].Answer;
    Silent_ = false;
    Question.Number = static_cast<std::int32_t>(Given_.size()) + 1;
    Question.Count = 0;
    Question.CanGoBack = !Given_.empty() && Given_.back().Where.PWAD == Where.PWAD;
    clsDuplicateAnswer answer = Host_.AskDuplicate(Question);
    if (answer.Stopped || (Host_.StopRequested && Host_.StopRequested())) throw StopAsked{};
    if (answer.Back && Question.CanGoBack) throw BackAsked{};
    answer.Back = false;
    Given_.push_back({Where, Question.TypeName, answer});
    Replayed_ = Given_.size();
    return answer;
}

clsMergeRun::Lines clsMergeRun::Summary(clsMergePass& Pass) {
    const clsMergeKinds& kinds = Pass.Kinds();
    clsMerged& merged = Pass.Merged();
    std::array<clsKindTally, nEntryKinds> totals;
    std::int32_t maps = 0;
    for (const clsPWADTally& pwad : merged.PWADs) {
        for (std::size_t k = 0; k < nEntryKinds; ++k) totals[k].Add(pwad.Kinds[k]);
        maps += pwad.Maps;
    }
    Lines lines{{"Summary:", 0}};
    const bool resources[] = {kinds.Patches, kinds.Flats, kinds.Sprites};
    for (ResourceType kind : ResourceKinds)
        if (resources[kind])
            lines.emplace_back(TallyLine(CapitalFirst(merged.List(kind).TypeName(true)), totals[kind]), 1);
    if (kinds.Textures) lines.emplace_back(TallyLine("Textures", totals[TextureEntries]), 1);
    if (kinds.Maps) lines.emplace_back("Maps: " + std::to_string(maps) + " merged", 1);
    if (kinds.Carry) {
        clsKindTally carried;
        for (const clsPWADTally& pwad : merged.PWADs) carried.Add(pwad.Carried);
        lines.emplace_back(TallyLine("Other lumps", carried), 1);
    }
    for (std::size_t i = 0; i < merged.PWADs.size(); ++i)
        if (std::string line = NotMergedLine(*Pass.Inputs().PWADs[i], merged.PWADs[i].Fates); !line.empty())
            lines.emplace_back(line, 1);
    return lines;
}
