#pragma once
// The run machinery every tool shares: it works through a plan's stages and steps (RunPlan.h)
// with one set of rules for the log, the progress and overall bars, the time left, the
// overwrite question, errors (the error box once per run, "last_error.txt", the run error
// flag), abort, the done handling and the finish step, and reports what a window or the
// command line shows through its signals. Nothing here waits: sources are opened with the
// control's asynchronous opening, conversions and job steps report by events, and Abort
// answers in every kind of step.
#include "RunPlan.h"
#include "core/convert/ConvertPort.h"
#include "core/jobs/OwnerJob.h"
#include "core/settings/Prompt.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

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
    // Asks "Abort operation?"; on Yes stops the step under way. Returns true when aborted.
    bool Abort();
    // Stops at once without asking (the command line's interrupt).
    void AbortNow();

    // Who answers the overwrite question (Yes, No or Cancel); the prompt service by default.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_overwrite = std::move(policy);
    }

    bool isRunning() const { return m_running; }
    RunEnd end() const { return m_end; }
    // The conversions of the last run that produced their file, that failed, and that were
    // skipped at the overwrite question; those an abort stopped or never reached are in none.
    int convertedCount() const { return m_converted; }
    int failedCount() const { return m_failed; }
    int skippedCount() const { return m_skipped; }

    // One flag for every tool: cleared when a run starts, set by any error of it.
    static bool RunErrorFlag();
    static void SetRunErrorFlag(bool on);
    // The log line as AddToLog writes it: date and time, ":", the text.
    static QString LogLine(const QString& text);
    // "(<overall>) Reelbatch 1.0"
    static QString RunCaption(const QString& overallText);
    // Where the details of the last conversion error are kept.
    static QString LastErrorFile();
    // Seconds left from the elapsed and processed seconds of the current conversion.
    static int TimeLeft(int elapsed, int processed, int sourceSeconds);

    // The control's events.
    void onSourceOpened(int code);
    void onProgress(int percent, int seconds, double fps);
    void onError(int code, const QString& message);
    void onDone();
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
    enum class Phase { Idle, OpeningStage, Opening, Converting, Working, Between };
    class Report;

    void AddToLog(const QString& text);
    void beginNextStage();
    void stageReady();
    void endStage();
    // The next step (or the same one again, to convert it onto a file the user let it replace).
    void nextStep(bool advance = true);
    void startConvert(const ConvertStep& step);
    void convertOpened(const ConvertStep& step);
    void startJob(const JobStep& step);
    void doneHandling(bool skipped = false);
    void moveOnLater();
    void later(std::function<void()> next);
    void finish(RunEnd end);
    void refuse(const QString& message);
    PromptAnswer askOverwrite(const QString& path);
    QString overallText(int value) const;
    int count() const;
    const RunStep& step() const { return m_stage.steps[size_t(m_step - 1)]; }
    void drow(const QString& text, bool percent);

    // Job step events, on this thread.
    void onJobProgress(int percent, int unit, const QString& label);
    void onJobError(int code, const QString& text);
    void onJobLog(const QString& text);
    void onJobStatus(const QString& text);
    void onJobDone(bool ok);

    ConvertPort& m_control;
    RunItems* m_items = nullptr;
    std::vector<StageMaker> m_stages;
    size_t m_nextStage = 0;
    Stage m_stage;
    int m_step = 0; // from 1 within the stage
    Phase m_phase = Phase::Idle;
    QTimer m_timer;
    bool m_running = false;
    bool m_abort = false;
    bool m_errorBoxShown = false;
    bool m_stepFailed = false; // the conversion under way reported an error
    bool m_jobFailed = false;
    bool m_stageConverts = false; // the stage holds a conversion: its end logs " - Done."
    bool m_jobAbortable = true;
    RunEnd m_end = RunEnd::Completed;
    quint64 m_run = 0; // counts the starts, so that a step queued by one run is not taken by the next
    int m_elapsed = 0;
    int m_processed = 0;
    int m_sourceSeconds = 0;
    int m_converted = 0;
    int m_failed = 0;
    int m_skipped = 0;
    bool m_replaceNext = false; // the current step may replace the file at its name
    std::function<PromptAnswer(const QString&)> m_overwrite;
    // Last, so that it goes first: no event of a job reaches a machine being taken apart.
    jobs::OwnerJob m_job{this};
};

} // namespace rb::run
