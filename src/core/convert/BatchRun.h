#pragma once
// The run machinery the converter, the joiner, the splitter and the command line share: it
// works through the items one after the other, driven by the conversion control's progress,
// error and done events, and reports what the windows show through its signals.
#include "ConvertPort.h"
#include "core/settings/Prompt.h"

#include <functional>

#include <QObject>
#include <QString>
#include <QTimer>

namespace rb {

struct RunSettings {
    QString destFolder;      // ends with "/" once the run starts
    QString namePattern;     // the scenario's naming pattern
    QString formatItem;      // the scenario's destination format item
    ControlSettings control; // passed to the control at the start
};

class ScenarioModel;
// Takes the control settings, the naming pattern and the destination format of a scenario.
void ReadScenarioInto(RunSettings& settings, const ScenarioModel& model);

class BatchRun : public QObject {
    Q_OBJECT
public:
    BatchRun(ConvertPort& control, RunItems& items, QObject* parent = nullptr);

    // Starts a run. The destination folder is checked (and offered for creation) first;
    // returns false when the run did not start.
    bool Start(const RunSettings& settings);
    // Asks "Abort operation?"; on Yes stops the running conversion. Returns true when aborted.
    bool Abort();
    // Stops at once without asking (the command line's interrupt).
    void AbortNow();

    // Runs at Start once the destination folder is there, before the control gets its
    // settings: a window reads its scenario into the settings here.
    void setBeforeRun(std::function<void(RunSettings&)> step) { m_beforeRun = std::move(step); }

    // Who answers the overwrite question (Yes, No or Cancel); the prompt service by default.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_overwrite = std::move(policy);
    }

    bool isRunning() const { return m_running; }
    int currentItem() const { return m_current; }
    bool abortFlag() const { return m_abort; }
    int itemCount() const { return m_items.ItemCount(); }
    const RunSettings& settings() const { return m_settings; }
    // The items of the last run that produced a file, that failed, and that were skipped at
    // the overwrite question; items an abort stopped or never reached are in none.
    int convertedCount() const { return m_converted; }
    int failedCount() const { return m_failed; }
    int skippedCount() const { return m_skipped; }

    // One flag for every tool window: set by any error of the run in progress.
    static bool RunErrorFlag();
    static void SetRunErrorFlag(bool on);

    // The log line as AddToLog writes it: date and time, ":", the text.
    static QString LogLine(const QString& text);
    // "(<overall>) Reelbatch 1.0"
    static QString RunCaption(const QString& overallText);
    // Where the details of the last conversion error are kept.
    static QString LastErrorFile();
    // Seconds left from the elapsed and processed seconds of the current item.
    static int TimeLeft(int elapsed, int processed, int sourceSeconds);

    // The control's events.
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
    // Start, Exit and the main window's Convert are enabled exactly when this is false.
    void runningChanged(bool running);
    // Also after Abort: Exit comes back at once.
    void exitEnabled(bool enabled);
    // The finish step; the end-of-batch actions follow when the run was not aborted.
    void finished(bool aborted);

private:
    void AddToLog(const QString& text);
    void ConvertNextItem();
    void doneHandling(bool skipped = false);
    void finish();
    void moveOnLater();
    PromptAnswer askOverwrite(const QString& path);
    QString overallText(int value) const;

    ConvertPort& m_control;
    RunItems& m_items;
    RunSettings m_settings;
    QTimer m_timer;
    bool m_running = false;
    bool m_abort = false;
    bool m_errorBoxShown = false;
    bool m_converting = false;
    int m_current = 0;
    int m_elapsed = 0;
    int m_processed = 0;
    int m_sourceSeconds = 0;
    int m_converted = 0;
    int m_failed = 0;
    int m_skipped = 0;
    bool m_replaceNext = false; // the current item may replace the file at its name
    QString m_out;              // the current item's output path
    std::function<PromptAnswer(const QString&)> m_overwrite;
    std::function<void(RunSettings&)> m_beforeRun;
};

} // namespace rb
