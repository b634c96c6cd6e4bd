#pragma once
// Runs one run of a tool's run machine on the command line: a progress bar with the time left
// on a terminal (plain lines otherwise), the log lines, the overwrite question, and the stop
// signals (the first of Ctrl-C, a hang-up or a termination request aborts the run cleanly; a
// second one ends the program at once, taking the unfinished output with it).
#include "core/run/RunMachine.h"

#include <QTextStream>
#include <functional>

namespace rb {
class ScenarioModel;
}

namespace rb::cli {

struct DrivenRun {
    bool started = false;     // the start function returned true
    bool interrupted = false; // a stop signal aborted the run
    int signal = 0;           // that signal's number
    bool aborted = false;     // the run ended aborted or failed
    bool failed = false;      // any step of the run failed
};

// How the bar reads a run of several stages: the whole run's percent from the overall bar of
// the stage under way, and the stage's name before the item's. By default the overall bar is
// the whole run and no stage is named.
struct RunBar {
    std::function<int(int value, int maximum)> percent;
    std::function<QString()> stageName;
};

// `overwrite` is "ask", "yes" or "no", as `convert --overwrite` takes it. `start` starts the
// run; the driver waits for its finish step.
DrivenRun DriveRun(run::RunMachine& run, const std::function<bool()>& start, const QString& overwrite,
                   const QString& inhibitReason, QTextStream& out, QTextStream& err, const RunBar& bar = {});

// Reads the converting scenario called `name` into `model`; 0, or the exit status with the
// reason on `err`: 2 when there is no such scenario, 1 when it cannot be read.
int ReadScenarioByName(const QString& name, ScenarioModel& model, QTextStream& err);

// The exit status of a driven run: 128 + the signal when stopped, 1 when it failed, was
// aborted or any step failed, else 0.
int ExitStatus(const DrivenRun& r);

// "Failed: " and each conversion of the run that failed, one a line: its source, or with
// `byOutput` the file it was to make (the parts of one source).
void TellFailures(const run::RunMachine& run, QTextStream& err, bool byOutput = false);

} // namespace rb::cli
