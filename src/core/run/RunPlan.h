#pragma once
// What a tool asks of a run: stages one after the other, each of steps. A step converts one
// source into one output with the conversion control, or does a piece of work that is no
// conversion (joining files, burning a disc) under the job contract. The run machine
// (RunMachine.h) works through them with the rules every tool shares; the plan says only what
// differs from tool to tool.
//
//     the converter   one stage: every item converted
//     the splitter    one stage whose source is opened once; its parts follow from its length
//     the joiner      every item checked and named in a bridge file; the bridge files joined;
//                     the items they name encoded once (that last stage made when it begins)
//     the CD burner   every item into a WAV track; then the tracks burnt
#include "core/convert/ControlSettings.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace rb {
class RunItems;
}

namespace rb::run {

// One source converted into one output.
struct ConvertStep {
    QString source; // the file converted
    QString output; // the full path of the file it makes
    // How the log names the source (" - Opening <name>"); its file name when empty.
    QString name;
    // The current label while it converts; "Converting - " and the name when empty
    // (VerbLabel makes the others: "Bridging - ", "Splitting - ").
    QString label;
    // A line the log gives about this item once its source is open (what of its settings
    // cannot be used); none when empty.
    QString note;
    // The log line right before the conversion starts.
    QString startLog = QStringLiteral(" - Start convert...");
    // The row of the plan's items whose progress cell the step writes; 0 writes none.
    int row = 0;
    // The stage opened the source already (the parts of one source): it is not opened again.
    bool sourceOpen = false;
    // The range, in seconds (the splitter's parts begin and end between whole seconds); none
    // converts the whole source.
    std::optional<double> startSeconds, lengthSeconds;
    std::optional<int> sizeLimitMB;
    // A copied picture is cut at the key frames at or before the range's start and end.
    bool keyFrameCuts = false;
    // The tags, expanded already.
    QString title, author, comment;
    // The done handling looks for the output and counts a missing one as a failure.
    bool checkOutput = true;
    // The output is one of the run's working files (a bridge, a CD track), not one of the files
    // it is for: it is not among those the run wrote (RunMachine::written).
    bool workingFile = false;
};

// What a job step's work tells the run. Called on the work's own thread; each call reaches the
// run on its thread, in order.
class JobReport {
public:
    virtual ~JobReport() = default;
    // `percent` of the unit under way (a file, a track) done; `unit` counts from 1 and moves the
    // overall bar as the items of a stage do (0 leaves it); `label`, when given, is the current
    // label ("Joining - clip.avi"). Percent 0 shows nothing, as with a conversion.
    virtual void Progress(int percent, int unit, const QString& label = QString()) = 0;
    // A failure: the current label and the log show "<text> (<code>)", the run has an error (hadError),
    // and the run ends once the work returns.
    virtual void Error(int code, const QString& text) = 0;
    // A line for the log.
    virtual void Log(const QString& text) = 0;
    // A stage of the work ("Writing track..."): a line for the log that is also the current label.
    virtual void Status(const QString& text) { Log(text); }
    // A file the work wrote for the user (a disc image), for the run's list of written files.
    virtual void Wrote(const QString& path) { (void)path; }
};

// Work that is no conversion, run under the job contract.
struct JobStep {
    QString label;    // the current label as it starts ("Joining...")
    QString startLog; // the log line before it starts; none when empty
    // The total label while it works ("Burning... please wait."); "Total (i/n)" when empty.
    QString total;
    // False where the work cannot be stopped halfway (a disc being burnt): Abort is refused
    // while it runs.
    bool abortable = true;
    // The work, on a worker thread of its own: true when it did what it is for. `abort` is
    // set by Abort; the work ends soon after (false is then no failure).
    std::function<bool(JobReport& report, const std::atomic<bool>& abort)> work;
};

using RunStep = std::variant<ConvertStep, JobStep>;

// A stage as it begins.
struct Stage {
    // Passed to the control as the stage begins: read from a scenario, or built in code (the
    // CD's WAV). None leaves the control as it is.
    std::optional<ControlSettings> control;
    std::vector<RunStep> steps;
    // What "Total (i/n)" counts and the overall bar divides by, each step counting 100; the
    // number of steps when 0. (The splitter announces its part count, which can differ from
    // the parts it makes.)
    int count = 0;
    // When not empty the run ends here: the message is shown, and no end-of-batch actions
    // follow ("Nothing to burn.").
    QString refusal;
    // A line the log shows once the stage's steps are over, unless the run was aborted (how
    // the splitter's parts were cut).
    QString note;
    // A source opened once as the stage begins (the splitter's): the stage's steps, count
    // and refusal then come from `partsOf` with its length in seconds, fractions included.
    QString openSource;
    std::function<Stage(double sourceSeconds)> partsOf;
};

// Makes a stage when its turn comes, so that it can read what the stages before it left (a
// joined file's name with the time it was made, a scenario loaded just then).
using StageMaker = std::function<Stage()>;

struct RunPlan {
    // The rows that the steps' progress cells belong to; none when no step writes one.
    RunItems* items = nullptr;
    std::vector<StageMaker> stages;
};

// A stage known from the start.
inline StageMaker Fixed(Stage stage) {
    return [stage = std::move(stage)] { return stage; };
}

// "<verb><name>", the name cut to its first 50 characters and "..." when it is longer.
QString VerbLabel(const QString& verb, const QString& name);

} // namespace rb::run
