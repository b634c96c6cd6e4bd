#pragma once
// The run machinery every tool shares: it works through a plan's stages and steps (RunPlan.h)
// with one set of rules for the log, the bars, the time left, the overwrite question, errors
// (the error box once per run, "last_error.txt"), abort, the done handling and the finish step,
// and tells a window or the command line what to show through its signals. Nothing here waits:
// sources open asynchronously, conversions and job steps report by events, and Abort answers
// in every kind of step.
//
// A stage of conversions converts up to "items converted at once" of its steps side by side,
// each on a lane of its own (RunLanes.h); a stage with a job step, or one that makes the
// joiner's bridges, goes step after step on the first control. The other units
// beside it: LogOrder.h, RunQuestions.h, JobStepWork.h, StageProgress.h, TimeLeftClock.h and
// ConversionError.h. What is left here is the way through the stages and what each event of a
// step means for the run.
#include "JobStepWork.h"
#include "LogOrder.h"
#include "RunLanes.h"
#include "RunPlan.h"
#include "RunQuestions.h"
#include "TimeLeftClock.h"
#include "core/convert/ConvertPort.h"
#include "core/settings/Prompt.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rb::run {

enum class RunEnd {
    Completed, // every stage ran (some items may have failed)
    Aborted,   // by Abort, or by Cancel at an overwrite question
    Failed,    // a job step failed, a stage's source could not be opened, or a stage refused
};

class RunMachine : public QObject {
    Q_OBJECT
public:
    explicit RunMachine(ConvertPort& control, QObject* parent = nullptr);
    ~RunMachine() override;

    // Starts the plan; false while a run is on.
    bool Start(RunPlan plan);
    // Asks "Abort operation?"; on Yes stops the step under way. Returns true when aborted. A
    // run that ends while the question is open takes the question back.
    bool Abort();
    // Stops at once without asking (the command line's interrupt).
    void AbortNow();

    // How many conversions of a stage run together: 0 for Auto, which converts one at a time
    // when the output has a picture (its encoder uses every core already) and as many as there
    // are cores when it is sound only. Read from the options as a run starts unless set here
    // (the command line's --jobs).
    void setItemsAtOnce(int count) { m_itemsAtOnceSet = count; }
    // What Auto, or a count, comes to for a stage converting with these settings.
    static int ItemsAtOnceFor(int setting, const std::optional<ControlSettings>& control) {
        return RunLanes::ItemsAtOnceFor(setting, control);
    }
    // Makes the control of lane `lane` (from 1; lane 0 is the one the machine was made with)
    // and connects its events to the lane's handlers below. By default the machine's control
    // makes it (ConvertPort::MakeLane).
    using PortMaker = std::function<std::unique_ptr<ConvertPort>(RunMachine& run, int lane)>;
    void setPortMaker(PortMaker maker) { m_portMaker = std::move(maker); }

    // Who answers the overwrite question (Yes, No or Cancel); the prompt service by default.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_questions.setOverwritePolicy(std::move(policy));
    }

    bool isRunning() const { return m_running; }
    RunEnd end() const { return m_end; }
    // The conversions of the last run that produced their file, that failed, and that were
    // skipped at the overwrite question; those an abort stopped or never reached are in none.
    int convertedCount() const { return m_converted; }
    int failedCount() const { return m_failed; }
    int skippedCount() const { return m_skipped; }

    // True when the last run (or the one under way) had an error: a conversion, an opening or
    // a job step that failed. Each machine keeps its own, so that another window's run
    // starting meanwhile does not hide it.
    bool hadError() const { return m_runError; }
    // A conversion of the last run that failed: its source and the file it was to make.
    struct FailedConversion {
        QString source;
        QString output;
    };
    const std::vector<FailedConversion>& failures() const { return m_failures; }
    // The files the last run (or the one under way) wrote for the user, full paths in the plan's
    // order: the outputs of its conversions and what its job steps made; working files are not
    // among them.
    const QStringList& written() const { return m_written; }

    // The log line as AddToLog writes it: date and time, ":", the text.
    static QString LogLine(const QString& text);
    // "(<overall>) Reelbatch 1.0"
    static QString RunCaption(const QString& overallText);
    // Where the details of the last conversion error are kept.
    static QString LastErrorFile();
    // Seconds left from the elapsed and processed seconds of the current conversion.
    static int TimeLeft(int elapsed, int processed, int sourceSeconds) {
        return TimeLeftClock::Left(elapsed, processed, sourceSeconds);
    }

    // The control's events.
    void onSourceOpened(int code) { laneOpened(0, code); }
    void onProgress(int percent, int seconds, double fps) { laneProgress(0, percent, seconds, fps); }
    void onError(int code, const QString& message) { laneError(0, code, message); }
    void onDone() { laneDone(0); }
    // The same events from the control of a lane.
    void laneOpened(int lane, int code);
    void laneProgress(int lane, int percent, int seconds, double fps);
    void laneError(int lane, int code, const QString& message);
    void laneDone(int lane);
    // One tick of the one-second timer (public so tests can step time).
    void tick();

signals:
    void logLine(const QString& line);
    void currentLabel(const QString& text);
    void totalLabel(const QString& text);
    void currentBar(int value, const QString& text);
    void overallBar(int value, int maximum, const QString& text);
    void fpsLabel(const QString& text);
    void timeLeftLabel(const QString& text);
    void errorLinkVisible(bool visible);
    // The run caption, also for the main window; the plain title when the run is over.
    void captionChanged(const QString& caption);
    // Start (and the main window's Convert) is enabled exactly when this is false.
    void runningChanged(bool running);
    // Also after Abort: Exit comes back at once.
    void exitEnabled(bool enabled);
    // Abort is refused while a step that cannot be stopped runs.
    void abortEnabled(bool enabled);
    // The finish step, once per run. The end-of-batch actions follow only when `aborted` is
    // false; a run that a failure ended counts as aborted here (end() tells which).
    void finished(bool aborted);

private:
    // Where the run is, beside what its lanes do.
    enum class Phase { Idle, OpeningStage, Working, Between };
    using Lane = RunLanes::Lane;
    class JobEvents;

    void AddToLog(const QString& text);
    void beginNextStage();
    void stageReady();
    void endStage();
    // Hands the next steps to the free lanes, or ends the stage once none is left and every
    // lane is free.
    void dispatch();
    // The lane's step is over: its log lines go out, and the lane takes the next step.
    void nextStep(Lane& lane);
    void startConvert(Lane& lane);
    void convertOpened(Lane& lane);
    void startJob(Lane& lane);
    void doneHandling(Lane& lane, bool skipped = false);
    void moveOnLater(Lane& lane);
    void later(std::function<void()> next);
    void finish(RunEnd end);
    // Marks the run as failed; `lane` names the conversion that failed, when one did.
    void markError(const Lane* lane = nullptr);
    void refuse(const QString& message);
    PromptAnswer askOverwrite(const QString& path) { return m_questions.askOverwrite(path); }
    int count() const;
    int overallValue() const;
    void emitOverall();
    const RunStep& stepOf(const Lane& lane) const { return m_stage.steps[size_t(lane.step - 1)]; }
    const ConvertStep& convertStep(const Lane& lane) const { return std::get<ConvertStep>(stepOf(lane)); }
    void drow(const Lane& lane, const QString& text, bool percent);
    // A log line of the lane's step, in the order of the steps (LogOrder).
    void laneLog(const Lane& lane, const QString& text);

    // Job step events, on this thread.
    void onJobProgress(int percent, int unit, const QString& label);
    void onJobError(int code, const QString& text);
    void onJobLog(const QString& text);
    void onJobStatus(const QString& text);
    void onJobDone(bool ok);
    void onJobWrote(const QString& path);
    // The outputs of the stage's finished steps join the run's list, in the stage's order.
    void takeStageOutputs();

    ConvertPort& m_control;
    RunItems* m_items = nullptr;
    std::vector<StageMaker> m_stages;
    size_t m_nextStage = 0;
    Stage m_stage;
    RunLanes m_lanes;          // lane 0 drives m_control
    int m_nextStep = 1;        // the next step to hand out, from 1
    int m_itemsAtOnceSet = -1; // -1: from the options
    int m_itemsAtOnce = 0;     // for this run; 0 for Auto
    std::optional<ControlSettings> m_lastControl;
    PortMaker m_portMaker;
    RunQuestions m_questions;
    LogOrder m_log;
    Phase m_phase = Phase::Idle;
    TimeLeftClock m_clock;
    bool m_running = false;
    bool m_abort = false;
    bool m_errorBoxShown = false;
    bool m_runError = false;
    std::vector<FailedConversion> m_failures;
    QStringList m_written;
    std::map<int, QStringList> m_stageOutputs;   // by step, until the stage is over
    std::optional<QSet<QString>> m_stageSources; // the real paths of the stage's sources, once needed
    bool m_jobFailed = false;
    bool m_stageConverts = false; // the stage holds a conversion: its end logs " - Done."
    bool m_jobAbortable = true;
    RunEnd m_end = RunEnd::Completed;
    quint64 m_run = 0; // counts the starts, so that a step queued by one run is not taken by the next
    int m_converted = 0;
    int m_failed = 0;
    int m_skipped = 0;
    std::unique_ptr<JobEvents> m_jobEvents;
    // Last, so that it goes first: no event of a job reaches a machine being taken apart.
    JobStepWork m_job;
};

} // namespace rb::run
