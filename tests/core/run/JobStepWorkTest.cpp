// A job step's work on its worker: its reports reach the run on the run's thread, in order,
// the done last and once.
#include "core/run/JobStepWork.h"
#include "core/scenarios/QStringPrinter.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace rb::run;

namespace {

// Records each event, and whether it came on the thread the test runs on.
struct Recorder : JobStepWork::Events {
    // Each event is kept in the order it arrived.
    QStringList events;
    // Stays true once any event arrives on a thread other than the application's.
    bool offThread = false;
    // Counted separately, so a second Done would show.
    int dones = 0;
    void note(const QString& e) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        events << e;
    }
    void Progress(int percent, int unit, const QString& label) override {
        note(QString("progress %1/%2 %3").arg(percent).arg(unit).arg(label));
    }
    void Error(int code, const QString& text) override { note(QString("error %1 %2").arg(code).arg(text)); }
    void Log(const QString& text) override { note("log " + text); }
    void Status(const QString& text) override { note("status " + text); }
    void Wrote(const QString& path) override { note("wrote " + path); }
    void Done(bool ok) override {
        ++dones;
        note(ok ? "done ok" : "done failed");
    }
    // Pumps events in waits of up to 50 ms until a Done has been delivered. The last processEvents
    // drains anything posted after it, so a late report would appear in events.
    void waitForDone() {
        while (dones == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QCoreApplication::processEvents(); // nothing may follow the done
    }
};

} // namespace

TEST(JobStepWork, ReportsComeOnTheRunsThreadInOrderAndTheDoneLast) {
    QObject owner;
    Recorder to;
    JobStepWork work(&owner, to);
    // The work gets the report sink and the abort flag. Returning false is reported as "done
    // failed".
    work.start([](JobReport& report, const std::atomic<bool>&) {
        report.Progress(50, 1, "Joining - a");
        report.Log("line");
        report.Status("Writing...");
        report.Wrote("/made");
        report.Error(-5, "Cannot open");
        return false;
    });
    to.waitForDone();
    EXPECT_EQ(to.events, (QStringList{"progress 50/1 Joining - a", "log line", "status Writing...",
                                      "wrote /made", "error -5 Cannot open", "done failed"}));
    // Every report was delivered on the test's own thread, not on the worker's.
    EXPECT_FALSE(to.offThread);

    // No work at all counts as done.
    to.events.clear();
    to.dones = 0;
    // A null work function yields only "done ok".
    work.start(nullptr);
    to.waitForDone();
    EXPECT_EQ(to.events, QStringList{"done ok"});
}

TEST(JobStepWork, AbortReachesTheWorkAndItsDoneComesOnce) {
    QObject owner;
    Recorder to;
    JobStepWork work(&owner, to);
    std::atomic<bool> started{false};
    work.start([&started](JobReport& report, const std::atomic<bool>& abort) {
        started = true;
        // Spins until abort() sets the flag, then reports once more before returning.
        while (!abort.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        report.Log("stopped");
        return false;
    });
    // Waiting until the work has started makes sure the abort reaches running work, not work that
    // has yet to begin.
    while (!started.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    work.abort();
    to.waitForDone();
    EXPECT_EQ(to.events, (QStringList{"log stopped", "done failed"}));
    // Aborting does not add a second Done.
    EXPECT_EQ(to.dones, 1);
}
