// Runs of more than one stage, as the joiner, the splitter and the burner make them, through
// the machine the converter uses: the shared log, bars, errors, abort and finish step over
// conversions and over a job that is no conversion.
#include "core/files/FileHelpers.h"
#include "core/run/RunMachine.h"
#include "core/scenarios/QStringPrinter.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace rb;
using namespace rb::run;

namespace {

using Control = test::ScriptedConvertPort;

// A job that stands in for the joining engine: it reports two files, then ends as told.
struct ScriptedJob {
    enum Mode { Finish, Fail, HangUntilAborted };
    std::atomic<int> runs{0};
    std::atomic<bool> sawAbort{false};

    JobStep step(Mode mode) {
        JobStep s;
        s.label = "Joining...";
        s.startLog = " - Start joining...";
        s.work = [this, mode](JobReport& report, const std::atomic<bool>& abort) {
            ++runs;
            report.Progress(0, 1, "not shown");
            report.Progress(50, 1, "Joining - a.mp4.mpeg");
            report.Progress(100, 1, "Joining - a.mp4.mpeg");
            if (mode == Fail) {
                report.Error(-5, "Cannot open source file:-1");
                return false;
            }
            report.Progress(50, 2, "Joining - b.mp4.mpeg");
            if (mode == HangUntilAborted) {
                while (!abort.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawAbort = true;
                return false;
            }
            report.Progress(100, 2, "Joining - b.mp4.mpeg");
            report.Wrote("/made/by/the/job");
            return true;
        };
        return s;
    }
};

// A joiner's run on two items: each bridged into the work folder, the bridge files joined,
// the joined file converted once with settings of its own into the destination.
struct JoinerRun {
    test::TempHome home;
    Control control;
    test::ScriptedItems items;
    RunMachine machine{control};
    ScriptedJob job;
    ScriptedJob::Mode jobMode = ScriptedJob::Finish;
    bool finalMade = false;
    int jobRunsWhenFinalMade = -1;

    QStringList log, labels;
    QList<QList<int>> overall; // value, maximum
    QList<bool> finished;
    int runningEnds = 0;

    JoinerRun() {
        PrepareDataFolders();
        QDir().mkpath(home.file("out/tmp"));
        control.run = &machine;
        items.add("/m/a.mp4", {{"COL_TAG_TITLE", "Holiday"}});
        items.add("/m/b.mp4");
        QObject::connect(&machine, &RunMachine::logLine,
                         [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&machine, &RunMachine::currentLabel, [this](const QString& l) { labels << l; });
        QObject::connect(&machine, &RunMachine::overallBar, [this](int value, int max, const QString&) {
            overall << QList<int>{value, max};
        });
        QObject::connect(&machine, &RunMachine::finished, [this](bool aborted) { finished << aborted; });
        QObject::connect(&machine, &RunMachine::runningChanged, [this](bool on) { runningEnds += !on; });
    }
    QString joined() const { return home.file("out/tmp/TempJoinedFile.mpeg"); }
    QString output() const { return home.file("out/joined.avi"); }

    RunPlan plan() {
        Stage bridging;
        bridging.control = ControlSettings{};
        bridging.control->OutputFormat = 5;
        for (int row : {1, 2}) {
            ConvertStep s;
            s.source = items.Cell(row, "COL_SOURCE");
            s.output = home.file("out/tmp/" + items.Cell(row, "File") + ".mpeg");
            s.label = VerbLabel("Bridging - ", items.Cell(row, "File"));
            s.startLog = " - Start bridging...";
            s.row = row;
            s.workingFile = true;
            bridging.steps.push_back(s);
        }
        Stage joining;
        joining.steps.push_back(job.step(jobMode));
        joining.count = 2; // the overall bar counts the files joined
        RunPlan p;
        p.items = &items;
        p.stages = {Fixed(bridging), Fixed(joining), [this] {
                        // Known only now: what the join made.
                        finalMade = true;
                        jobRunsWhenFinalMade = job.runs;
                        Stage converting;
                        converting.control = ControlSettings{};
                        converting.control->OutputFormat = 9;
                        ConvertStep s;
                        s.source = joined();
                        s.name = joined();
                        s.output = output();
                        s.label = "Finishing - This may take some time, please wait... ";
                        s.title = "Holiday";
                        converting.steps.push_back(s);
                        return converting;
                    }};
        return p;
    }
    void runToTheEnd() {
        ASSERT_TRUE(machine.Start(plan()));
        while (finished.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // anything posted after the end shows up
    }
};

class Plans : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    void SetUp() override { SetPromptService(prompt); }
    void TearDown() override { SetPromptService(nullptr); }
};

} // namespace

TEST_F(Plans, StagesRunInTurnWithTheSharedRules) {
    JoinerRun r;
    r.runToTheEnd();
    EXPECT_EQ(r.finished, QList<bool>{false});
    EXPECT_EQ(r.runningEnds, 1);
    EXPECT_EQ(r.machine.end(), RunEnd::Completed);
    EXPECT_EQ(r.log,
              (QStringList{" - Opening a.mp4", " - Start bridging...", " - Success.", " - Opening b.mp4",
                           " - Start bridging...", " - Success.", " - Done.", " - Start joining...",
                           " - Opening " + r.joined(), " - Start convert...", " - Success.", " - Done."}));
    // The bridges write their rows; the joined file has none.
    EXPECT_EQ(r.items.shown.keys(), (QList<int>{1, 2}));
    EXPECT_EQ(r.items.shown[2], (QStringList{"Preparing...", "50%", "Done."}));
    // Each conversion stage passed its own settings; the last stage was made after the join.
    EXPECT_EQ(r.control.applies, 2);
    EXPECT_EQ(r.control.applied.OutputFormat, 9);
    EXPECT_TRUE(r.finalMade);
    EXPECT_EQ(r.jobRunsWhenFinalMade, 1);
    EXPECT_EQ(r.control.titles.last(), "Holiday");
    EXPECT_EQ(r.control.starts.last(), std::nullopt);
    EXPECT_TRUE(FileExists(r.output()));
    // What the run wrote for the user, in the plan's order; the bridges are working files.
    EXPECT_EQ(r.machine.written(), (QStringList{"/made/by/the/job", r.output()}));
    // Per item while bridging, per file while joining, the one conversion as 100.
    EXPECT_TRUE(r.overall.contains(QList<int>({150, 200})));
    EXPECT_EQ(r.overall.count(QList<int>({150, 200})), 2); // item 2 at 50 %, then file 2 at 50 %
    EXPECT_TRUE(r.overall.contains(QList<int>({50, 100})));
    EXPECT_EQ(r.overall.last(), (QList<int>{100, 100}));
    EXPECT_TRUE(r.labels.contains("Bridging - a.mp4"));
    EXPECT_TRUE(r.labels.contains("Joining - b.mp4.mpeg"));
    EXPECT_FALSE(r.labels.contains("not shown"));
    EXPECT_TRUE(r.labels.contains("Finishing - This may take some time, please wait... "));
    EXPECT_EQ(r.labels.last(), "Ready");
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(Plans, ErrorsAreShownOncePerRunAndAFailedJobEndsIt) {
    {
        SCOPED_TRACE("conversions fail in two stages");
        JoinerRun r;
        r.control.script = {Control::Fail, Control::Succeed, Control::Fail};
        r.runToTheEnd();
        EXPECT_EQ(r.finished, QList<bool>{false}); // failed items do not stop the stages
        EXPECT_EQ(r.log.count(" opening the codec (3): second line"), 2);
        ASSERT_EQ(prompt->asked.size(), 1);
        EXPECT_TRUE(prompt->asked[0].startsWith("Erorr: opening the codec (3)"));
        EXPECT_FALSE(r.log.contains(" - Success."));
        EXPECT_FALSE(r.log.contains(" - Done."));
        EXPECT_TRUE(r.machine.hadError());
        EXPECT_EQ(r.machine.failedCount(), 2);
        EXPECT_EQ(r.machine.convertedCount(), 1);
        EXPECT_EQ(ReadTextFile(RunMachine::LastErrorFile()), "Error opening the codec\r\nsecond line");
    }
    prompt->asked.clear();
    {
        SCOPED_TRACE("the job fails");
        JoinerRun r;
        r.jobMode = ScriptedJob::Fail;
        r.runToTheEnd();
        // No end-of-batch actions, and the stage after it never begins.
        EXPECT_EQ(r.finished, QList<bool>{true});
        EXPECT_EQ(r.runningEnds, 1);
        EXPECT_EQ(r.machine.end(), RunEnd::Failed);
        EXPECT_FALSE(r.finalMade);
        EXPECT_EQ(r.log.mid(r.log.indexOf(" - Start joining...")),
                  (QStringList{" - Start joining...", "Cannot open source file:-1 (-5)"}));
        EXPECT_EQ(r.labels.last(), "Cannot open source file:-1 (-5)");
        EXPECT_TRUE(r.machine.hadError());
        EXPECT_TRUE(prompt->asked.isEmpty()); // the error box is the control's
    }
}

TEST_F(Plans, AbortAnswersInEveryKindOfStep) {
    const struct {
        const char* name;
        std::function<void(JoinerRun&)> arrange;
        const char* abortAfterLog; // the log line after which the user aborts
        bool atOnce;               // from the handler of that line, before the step goes on
        int controlAborts;
        QStringList rowsEnd; // the last text of rows 1 and 2
    } cases[] = {
        {"while a source opens", [](JoinerRun& r) { r.control.hanging << "/m/b.mp4"; }, " - Opening b.mp4",
         false, 1, {"Done.", "Aborted."}},
        {"as a source is named, before it opens", [](JoinerRun&) {}, " - Opening b.mp4", true, 0,
         {"Done.", "Aborted."}},
        {"while a conversion runs", [](JoinerRun& r) { r.control.script = {Control::Hang}; },
         " - Start bridging...", false, 1, {"Aborted."}},
        {"while the job runs", [](JoinerRun& r) { r.jobMode = ScriptedJob::HangUntilAborted; },
         " - Start joining...", false, 0, {"Done.", "Done."}},
        {"while the last stage's source opens", [](JoinerRun& r) { r.control.hanging << r.joined(); },
         " - Start joining...", false, 1, {"Done.", "Done."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JoinerRun r;
        c.arrange(r);
        QObject::connect(&r.machine, &RunMachine::logLine, &r.machine, [&](const QString& line) {
            if (line.section(':', 3) != c.abortAfterLog) return;
            if (c.atOnce) {
                r.machine.AbortNow();
                return;
            }
            // The user presses Abort once the step is under way.
            QMetaObject::invokeMethod(
                &r.machine,
                [&] {
                    // Posted events are sent by hand: a loop nested in a posted call is not
                    // woken for events that were already posted when that call began (the
                    // job's, when its worker was quick), so it would wait for them for ever.
                    const auto pumpUntil = [](const std::function<bool()>& done) {
                        while (!done()) {
                            QCoreApplication::sendPostedEvents();
                            QCoreApplication::processEvents();
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                    };
                    if (QString(c.name).contains("job"))
                        pumpUntil([&] { return r.labels.contains("Joining - b.mp4.mpeg"); });
                    if (QString(c.name).contains("last stage"))
                        pumpUntil([&] { return r.control.opened.contains(r.joined()); });
                    prompt->push(PromptAnswer::Yes);
                    EXPECT_TRUE(r.machine.Abort());
                },
                Qt::QueuedConnection);
        });
        r.runToTheEnd();
        EXPECT_EQ(r.finished, QList<bool>{true});
        EXPECT_EQ(r.runningEnds, 1);
        EXPECT_EQ(r.machine.end(), RunEnd::Aborted);
        EXPECT_EQ(r.labels.last(), "Aborted");
        EXPECT_EQ(r.log.count("Aborted"), 1);
        EXPECT_FALSE(r.log.mid(r.log.indexOf("Aborted")).contains(" - Success."));
        EXPECT_FALSE(r.log.mid(r.log.indexOf("Aborted")).contains(" - Done."));
        EXPECT_EQ(r.control.aborts, c.controlAborts);
        if (c.atOnce) {
            EXPECT_FALSE(r.control.opened.contains("/m/b.mp4"));
        }
        QStringList rowsEnd;
        for (int row : {1, 2})
            if (r.items.shown.contains(row)) rowsEnd << r.items.shown[row].last();
        EXPECT_EQ(rowsEnd, c.rowsEnd);
        EXPECT_FALSE(r.machine.hadError());
        EXPECT_FALSE(FileExists(r.output()));
        if (QString(c.name).contains("job")) {
            EXPECT_TRUE(r.job.sawAbort);
            EXPECT_FALSE(r.finalMade);
        }
        prompt->asked.clear();
    }
}

TEST_F(Plans, ASourceIsOpenedOnceForAllItsParts) {
    // The splitter's shape: the parts follow from the source's length, known once it is open.
    auto partsOf = [](int total, int count) {
        return [total, count](double seconds) {
            Stage s;
            const int length = RoundHalfEven(double(seconds) / count);
            if (length < 1 || seconds != total) {
                s.refusal = "Source file length is to small." + QString(7, ' ');
                return s;
            }
            for (int part = 1, at = 0; at < seconds; ++part, at += length) {
                ConvertStep p;
                p.source = "/m/long.mp4";
                p.output = "/nowhere/" + QString::number(part) + ".AVI";
                p.label = VerbLabel("Splitting - ", "long.mp4");
                p.sourceOpen = true;
                p.checkOutput = false;
                p.startSeconds = at;
                p.lengthSeconds = length;
                s.steps.push_back(p);
            }
            s.count = count;
            return s;
        };
    };
    const struct {
        int seconds, count;
        QList<std::optional<double>> starts;
        int overallMaximum;
    } cases[] = {
        {100, 6, {0, 17, 34, 51, 68, 85}, 600},
        {100, 8, {0, 12, 24, 36, 48, 60, 72, 84, 96}, 800}, // nine parts of 12, announced as 8
        {3, 6, {}, 0},                                      // parts under a second: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        test::TempHome home;
        Control control;
        control.seconds = c.seconds;
        RunMachine machine(control);
        control.run = &machine;
        QList<bool> finished;
        QStringList log, totals;
        int maximum = 0;
        QObject::connect(&machine, &RunMachine::finished, [&](bool aborted) { finished << aborted; });
        QObject::connect(&machine, &RunMachine::logLine, [&](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&machine, &RunMachine::totalLabel, [&](const QString& t) { totals << t; });
        QObject::connect(&machine, &RunMachine::overallBar,
                         [&](int, int max, const QString&) { maximum = max; });
        Stage splitting;
        splitting.openSource = "/m/long.mp4";
        splitting.partsOf = partsOf(c.seconds, c.count);
        RunPlan plan;
        plan.stages = {Fixed(splitting)};
        ASSERT_TRUE(machine.Start(plan));
        while (finished.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(control.opened, QStringList{"/m/long.mp4"});
        EXPECT_EQ(control.starts, c.starts);
        if (c.starts.isEmpty()) {
            EXPECT_EQ(finished, QList<bool>{true});
            EXPECT_EQ(machine.end(), RunEnd::Failed);
            EXPECT_EQ(prompt->asked, QStringList{"Source file length is to small." + QString(7, ' ')});
        } else {
            EXPECT_EQ(finished, QList<bool>{false});
            EXPECT_EQ(log.count(" - Opening long.mp4"), c.starts.size());
            EXPECT_EQ(maximum, c.overallMaximum);
            EXPECT_EQ(totals.last(), QString("Total (%1/%2)").arg(c.starts.size()).arg(c.count));
            // The parts are not looked for afterwards: none was written here.
            EXPECT_EQ(machine.convertedCount(), c.starts.size());
            EXPECT_TRUE(prompt->asked.isEmpty());
        }
        prompt->asked.clear();
    }
}

namespace {

// A converter's stage of sound items, converted two at once: the machine's own control is the
// first lane, the second a scripted control the machine asks for.
struct SideBySideRun {
    test::TempHome home;
    Control first;
    std::vector<Control*> more; // the other lanes' controls, owned by the machine
    test::ScriptedItems items;
    RunMachine machine{first};
    QStringList log;
    QList<bool> finished;
    QList<QList<int>> overall;

    SideBySideRun() {
        PrepareDataFolders();
        QDir().mkpath(home.file("out"));
        first.run = &machine;
        machine.setItemsAtOnce(2);
        machine.setPortMaker([this](RunMachine& run, int lane) -> std::unique_ptr<ConvertPort> {
            auto c = std::make_unique<Control>();
            c->run = &run;
            c->lane = lane;
            more.push_back(c.get());
            return c;
        });
        QObject::connect(&machine, &RunMachine::logLine,
                         [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&machine, &RunMachine::finished, [this](bool aborted) { finished << aborted; });
        QObject::connect(&machine, &RunMachine::overallBar, [this](int value, int max, const QString&) {
            overall << QList<int>{value, max};
        });
    }
    RunPlan plan(const QStringList& names) {
        items.rows.clear();
        items.shown.clear();
        Stage stage;
        stage.control = ControlSettings{};
        stage.control->OutputFormat = 12; // MP3
        for (const QString& name : names) {
            items.add("/m/" + name);
            ConvertStep s;
            s.row = items.ItemCount();
            s.source = items.Cell(s.row, "COL_SOURCE");
            s.output = home.file("out/" + name + ".mp3");
            stage.steps.push_back(s);
        }
        RunPlan p;
        p.items = &items;
        p.stages = {Fixed(stage)};
        return p;
    }
    void waitUntil(const std::function<bool()>& done) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    static QStringList itemLines(const QString& name, const QString& end) {
        return {" - Opening " + name, " - Start convert...", end};
    }
};

} // namespace

TEST_F(Plans, ItemsConvertSideBySideWithTheSharedRules) {
    SideBySideRun r;
    {
        SCOPED_TRACE("a failure ends only its own item");
        r.first.script = {Control::Fail, Control::Succeed};
        ASSERT_TRUE(r.machine.Start(r.plan({"a.wav", "b.wav", "c.wav", "d.wav"})));
        r.waitUntil([&] { return !r.finished.isEmpty(); });
        EXPECT_EQ(r.finished, QList<bool>{false});
        ASSERT_EQ(r.more.size(), 1u);
        EXPECT_EQ(r.more[0]->applied.OutputFormat, 12); // the stage's settings reach every lane
        EXPECT_EQ(r.first.opened.size() + r.more[0]->opened.size(), 4);
        EXPECT_EQ(r.first.opened.value(0), "/m/a.wav"); // started in the list's order
        EXPECT_EQ(r.more[0]->opened.value(0), "/m/b.wav");
        EXPECT_EQ(r.machine.failedCount(), 1);
        EXPECT_EQ(r.machine.convertedCount(), 3);
        // Each item's lines together, in the list's order, as one at a time would give them;
        // after the failure no item claims success.
        EXPECT_EQ(r.log, (QStringList{
                             " - Opening a.wav", " - Start convert...", " opening the codec (3): second line",
                             "Cannot convert to selected format. Change the codec/rate/resolution etc..",
                             " - Opening b.wav", " - Start convert...", " - Opening c.wav",
                             " - Start convert...", " - Opening d.wav", " - Start convert..."}));
        for (int row : {2, 3, 4})
            EXPECT_EQ(r.items.shown[row], (QStringList{"Preparing...", "50%", "Done."})) << row;
        EXPECT_EQ(r.items.shown[1].value(2), "Conversion Error (3)");
        EXPECT_EQ(r.overall.last(), (QList<int>{400, 400}));
        EXPECT_EQ(prompt->asked.size(), 1); // the error box, once
        // The files made, in the list's order whichever lane finished first; not the failed one.
        EXPECT_EQ(r.machine.written(),
                  (QStringList{r.home.file("out/b.wav.mp3"), r.home.file("out/c.wav.mp3"),
                               r.home.file("out/d.wav.mp3")}));
    }
    prompt->asked.clear();
    r.log.clear();
    r.finished.clear();
    r.first.opened.clear();
    r.more[0]->opened.clear();
    {
        SCOPED_TRACE("Abort stops every item under way; the lines held back come out");
        r.first.script = {Control::Hang}; // the first item converts until it is aborted
        ASSERT_TRUE(r.machine.Start(r.plan({"e.wav", "f.wav", "g.wav"})));
        // The second lane converts the other two meanwhile.
        r.waitUntil([&] { return r.items.shown[3].contains("Done."); });
        EXPECT_EQ(r.more.size(), 1u); // the lanes stay from run to run
        EXPECT_EQ(r.more[0]->opened, (QStringList{"/m/f.wav", "/m/g.wav"}));
        EXPECT_EQ(r.log, SideBySideRun::itemLines("e.wav", "").mid(0, 2));
        EXPECT_EQ(r.overall.last(), (QList<int>{200, 300}));
        EXPECT_TRUE(r.machine.isRunning());
        r.machine.AbortNow();
        r.waitUntil([&] { return !r.finished.isEmpty(); });
        EXPECT_EQ(r.finished, QList<bool>{true});
        EXPECT_EQ(r.machine.end(), RunEnd::Aborted);
        EXPECT_EQ(r.first.aborts, 1);
        EXPECT_EQ(r.items.shown[1].last(), "Aborted.");
        EXPECT_EQ(r.machine.convertedCount(), 2);
        EXPECT_EQ(r.log, (QStringList{" - Opening e.wav", " - Start convert...", "Aborted"} +
                          SideBySideRun::itemLines("f.wav", " - Success.") +
                          SideBySideRun::itemLines("g.wav", " - Success.")));
        EXPECT_EQ(r.machine.written(),
                  (QStringList{r.home.file("out/f.wav.mp3"), r.home.file("out/g.wav.mp3")}));
    }
}
