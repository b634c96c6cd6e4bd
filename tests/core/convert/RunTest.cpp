/*
 * Tests BatchRun, which converts a list of items one at a time through a control port. It names
 * each output, asks the prompt service about folders, overwrites and aborts, writes log lines, and
 * counts converted, failed and skipped items. Most tests use the Run fixture, which has a scripted
 * control and prompt: they start the run, then pump the Qt event loop until finished fires. Some
 * tests use the real cVideoPort on clips made by test::MakeClip. Prompt answers are pushed before
 * the run asks, and they are used in order. The later tests cover TimeLeft, TurnOffCountdown and
 * ShutdownSystem with a fake PowerControl, and PlanEndEvents.
 */
#include "core/convert/BatchRun.h"
#include "core/convert/EndEvents.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/TurnOffCountdown.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/HungMount.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace rb;

namespace {

using ScriptedControl = test::ScriptedConvertPort;
using Items = test::ScriptedItems;

// The members are built in declaration order, and run is built from control and items, so both
// must be declared above it.
class Run : public ::testing::Test {
protected:
    test::TempHome home;
    // The scripted prompt returns pushed answers in order and records each question in asked.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    ScriptedControl control;
    Items items;
    BatchRun run{control, items};
    // Only the part of a line after its third ':' is kept, for example " - Opening a.mp4".
    QStringList log;
    // Gets one entry each time finished fires. The entry is true when the run was aborted.
    QList<bool> finished;
    QStringList captions;
    RunSettings settings;

    void SetUp() override {
        PrepareDataFolders();
        // A sound path is set so that PlanEndEvents has a sound to choose when playing is checked.
        g_Options.Events.sPlayAtEnd = "/s/end.wav";
        // Questions go to the scripted prompt until TearDown clears the service.
        SetPromptService(prompt);
        // The scripted control is given the run so it can report a conversion's end back to it, as
        // RacedControl does through onDone.
        control.run = &run;
        QObject::connect(&run, &BatchRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&run, &BatchRun::finished, [this](bool aborted) { finished << aborted; });
        QObject::connect(&run, &BatchRun::captionChanged, [this](const QString& c) { captions << c; });
        settings.destFolder = home.file("out");
        // With this pattern, "a.mp4" is written as "a.avi" in the out folder.
        settings.namePattern = "[file_name].[convert_extension]";
        settings.formatItem = "AVI - Audio-Video Interleave";
        // The destination folder already exists, so Start does not ask to create it.
        QDir().mkpath(home.file("out"));
    }
    void TearDown() override { SetPromptService(nullptr); }
    // Pumps events at most 1000 times, so a run that never finishes fails its checks instead of
    // hanging the test.
    void waitForEnd() {
        for (int i = 0; i < 1000 && finished.isEmpty(); ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Run, ConvertsEveryItemAndLogs) {
    // The title tag is expanded for each item: "[file_name] #[123]" on item 1 becomes "a #1".
    items.add("/m/a.mp4", {{"COL_TAG_TITLE", "[file_name] #[123]"}});
    items.add("/m/b.mp4");
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    ASSERT_EQ(finished, QList<bool>{false});
    EXPECT_EQ(log, (QStringList{" - Opening a.mp4", " - Start convert...", " - Success.", " - Opening b.mp4",
                                " - Start convert...", " - Success.", " - Done."}));
    // shown is keyed by row number from 1 and holds what that row displayed, in order.
    EXPECT_EQ(items.shown[1], (QStringList{"Preparing...", "50%", "Done."}));
    EXPECT_EQ(control.titles.value(0), "a #1");
    EXPECT_TRUE(FileExists(home.file("out/a.avi")));
    EXPECT_FALSE(run.hadError());
    // The caption follows the overall progress: item 2 at 50 % is 150 of 200.
    EXPECT_TRUE(captions.contains("(25 %) Reelbatch 1.0"));
    EXPECT_TRUE(captions.contains("(75 %) Reelbatch 1.0"));
    // Once the run ends, the caption drops its percentage.
    EXPECT_EQ(captions.last(), "Reelbatch 1.0");
    // When every item succeeds, nothing is asked.
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(Run, FailedItemSuppressesSuccessAndTurnOff) {
    items.add("/m/a.mp4");
    items.add("/m/b.mp4");
    items.add("/m/c.mp4");
    // The script gives one outcome per item, in item order.
    control.script = {ScriptedControl::Fail, ScriptedControl::Succeed, ScriptedControl::Fail};
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    EXPECT_EQ(finished, QList<bool>{false});
    // With any failed item there is no " - Success." line at all, not even for the item that
    // succeeded, and no closing " - Done.".
    EXPECT_FALSE(log.contains(" - Success."));
    EXPECT_FALSE(log.contains(" - Done."));
    // "Error" is taken out of the first line; the further lines say what happened.
    EXPECT_TRUE(log.contains(" opening the codec (3): second line"));
    EXPECT_TRUE(log.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
    // mid(2) skips the row's first two states and checks only what follows the failure.
    EXPECT_EQ(items.shown[1].mid(2), (QStringList{"Conversion Error (3)", "Done."}));
    EXPECT_EQ(items.shown[2].last(), "Done.");
    // The error box shows once per run; the details file keeps the whole last message.
    ASSERT_EQ(prompt->asked.size(), 1);
    // The box combines the error's number, its further lines and the advice text, padded at the
    // end with 17 blanks.
    EXPECT_EQ(prompt->asked[0],
              "Erorr: opening the codec (3)\r\n\r\nsecond line\r\n\r\nFormat is not supported!\r\n\r\n"
              "Try to set a different Codec, FPS, Rate or the format himself." +
                  QString(17, ' '));
    EXPECT_EQ(ReadTextFile(BatchRun::LastErrorFile()), "Error opening the codec\r\nsecond line");
    EXPECT_TRUE(run.hadError());
    // One success and two failures add up to the three items.
    EXPECT_EQ(run.convertedCount(), 1);
    EXPECT_EQ(run.failedCount(), 2);
    // Both turning off and sound are checked. Because of the error, the plan starts no countdown
    // but still picks a sound.
    EndEventChecks checks;
    checks.turnOffComputer = checks.playSound = true;
    const EndEventsPlan plan = PlanEndEvents(checks, settings.destFolder, run.hadError());
    EXPECT_FALSE(plan.startCountdown);
    EXPECT_FALSE(plan.soundToPlay.isEmpty());
}

TEST_F(Run, OverwriteQuestionAnswers) {
    items.add("/m/a.mp4");
    items.add("/m/b.mp4");
    items.add("/m/c.mp4");
    WriteTextFile("old", home.file("out/a.avi"));
    WriteTextFile("old", home.file("out/b.avi"));
    prompt->push(PromptAnswer::No);     // a: skipped
    prompt->push(PromptAnswer::Cancel); // b: ends the run
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    // Cancel ends the run as aborted, so finished reports true.
    EXPECT_EQ(finished, QList<bool>{true});
    EXPECT_EQ(prompt->asked.value(0),
              "The file: \r\n" + home.file("out/a.avi") + "\r\nis already exists, overwrite it?");
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_EQ(items.shown[2].last(), "Aborted.");
    // Row 3 shows nothing, because the run stopped before reaching it.
    EXPECT_FALSE(items.shown.contains(3));
    // Neither source was opened: a was skipped and b was cancelled before the control was asked
    // for anything.
    EXPECT_TRUE(control.opened.isEmpty());
    EXPECT_EQ(ReadTextFile(home.file("out/a.avi")), "old");
    EXPECT_FALSE(log.contains(" - Done."));
    // A skipped item is no failure: nothing was asked of the control, so nothing is missing.
    EXPECT_FALSE(log.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
    EXPECT_FALSE(run.hadError());
    EXPECT_EQ(run.skippedCount(), 1);
    EXPECT_EQ(run.convertedCount() + run.failedCount(), 0);
}

TEST_F(Run, OverwriteQuestionSeesHiddenNames) {
    // A source without an extension under pattern 2 makes ".readme.avi", a hidden name that a
    // user's file may already hold. A second README of the run is numbered and never asked about.
    settings.namePattern = "[file_name].[source_extension].[convert_extension]";
    WriteTextFile("old", home.file("out/.readme.avi"));
    items.add("/m/README");
    items.add("/n/README");
    prompt->push(PromptAnswer::No);
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    // Only the existing hidden file is asked about.
    EXPECT_EQ(prompt->asked, QStringList{OverwriteQuestion(home.file("out/.readme.avi"))});
    // Only the second README is converted.
    EXPECT_EQ(control.opened, QStringList{"/n/README"});
    EXPECT_EQ(run.convertedCount(), 1);
    EXPECT_EQ(run.skippedCount(), 1);
    QFile kept(home.file("out/.readme.avi"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // A raw read still gives "old" with the CRLF that WriteTextFile wrote, so the skipped file is
    // unchanged byte for byte.
    EXPECT_EQ(kept.readAll(), "old\r\n");
}

namespace {
// Another program puts a file under the item's name while the item is converted.
class RacedControl : public ScriptedControl {
public:
    QString theirs; // written "theirs" during the next conversion without replacing
    // Records the replace flag given for each conversion attempt.
    QList<bool> replaces;
    bool taken = false;
    void SetReplaceExisting(bool replace) override { replaces << replace; }
    // While taken is set, the run sees the destination as taken and gets no file, so it has to ask
    // before converting again.
    bool DestinationTaken() const override { return taken; }
    QString DestinationFile() const override {
        return taken ? QString() : ScriptedControl::DestinationFile();
    }
    // taken is reset on each attempt. An attempt with nothing pending, or one allowed to replace,
    // runs as scripted. Otherwise their file is written, and theirs is cleared so that only the
    // first attempt is raced.
    void Start() override {
        taken = false;
        if (theirs.isEmpty() || replaces.last()) return ScriptedControl::Start();
        WriteTextFile("theirs", std::exchange(theirs, QString()));
        taken = true;
        // onDone is queued, so the end arrives after Start has returned, as a real conversion's
        // end would.
        QMetaObject::invokeMethod(
            run, [this] { run->onDone(); }, Qt::QueuedConnection);
    }
};
} // namespace

TEST_F(Run, AFileThatAppearsMeanwhileGetsTheOverwriteQuestion) {
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "Yes" : "No");
        // The file left by the previous round is removed so that each round starts clean.
        QFile::remove(home.file("out/a.avi"));
        RacedControl raced;
        // Each round uses a new run and control on the same item list.
        BatchRun r(raced, items);
        raced.run = &r;
        raced.theirs = home.file("out/a.avi");
        // The item is added only in the first round and reused in the second.
        if (items.rows.isEmpty()) items.add("/m/a.mp4");
        QStringList lines;
        bool ended = false;
        QObject::connect(&r, &BatchRun::logLine, [&](const QString& l) { lines << l.section(':', 3); });
        QObject::connect(&r, &BatchRun::finished, [&] { ended = true; });
        prompt->asked.clear();
        prompt->push(answer);
        ASSERT_TRUE(r.Start(settings));
        while (!ended)
            QCoreApplication::processEvents();
        EXPECT_EQ(prompt->asked, QStringList{OverwriteQuestion(home.file("out/a.avi"))});
        EXPECT_FALSE(
            lines.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
        EXPECT_FALSE(r.hadError());
        if (answer == PromptAnswer::Yes) {
            // Converted again, now allowed to replace their file.
            EXPECT_EQ(raced.replaces, (QList<bool>{false, true}));
            // The scripted conversion's content "x" replaces "theirs".
            EXPECT_EQ(ReadTextFile(home.file("out/a.avi")), "x");
            EXPECT_EQ(r.convertedCount(), 1);
        } else {
            EXPECT_EQ(raced.replaces, QList<bool>{false});
            // With No, their file stays and the item counts as skipped, not failed.
            EXPECT_EQ(ReadTextFile(home.file("out/a.avi")), "theirs");
            EXPECT_EQ(r.skippedCount(), 1);
            EXPECT_EQ(r.convertedCount(), 0);
        }
    }
}

TEST_F(Run, UnopenableSourceMovesOnToTheNextItem) {
    items.add("/m/gone.mp4");
    items.add("/m/b.mp4");
    control.unopenable << "/m/gone.mp4";
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    EXPECT_EQ(finished, QList<bool>{false});
    EXPECT_EQ(prompt->asked.value(0), "Error opening the source file.");
    EXPECT_EQ(items.shown[1].last(), "Error opening the source file.");
    EXPECT_EQ(items.shown[2].last(), "Done.");
    // A source that cannot be opened counts as an error, unlike a skipped item.
    EXPECT_TRUE(run.hadError());
}

TEST_F(Run, RangesAndSizeLimits) {
    // With COL_RANGE_ALL "0" the range cells are used. Start 12.5 reaches the control as 12, which
    // is the half-even rounding, and with no MB cell there is no size limit.
    items.add("/m/a.mp4",
              {{"COL_RANGE_ALL", "0"}, {"COL_RANGE_START_TIME", "12.5"}, {"COL_RANGE_LENGTH_TIME", "30"}});
    // An empty start gives no start time, and the 700 MB limit is passed on.
    items.add("/m/b.mp4", {{"COL_RANGE_ALL", "0"}, {"COL_RANGE_START_TIME", ""}, {"COL_RANGE_MB", "700"}});
    // COL_RANGE_ALL "1" means the whole file, so both its start and its size limit are ignored.
    items.add("/m/c.mp4", {{"COL_RANGE_ALL", "1"}, {"COL_RANGE_START_TIME", "5"}, {"COL_RANGE_MB", "5"}});
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    EXPECT_EQ(control.starts, (QList<std::optional<double>>{12, std::nullopt, std::nullopt}));
    EXPECT_EQ(control.sizes, (QList<std::optional<int>>{std::nullopt, 700, std::nullopt}));
}

TEST_F(Run, ASizeLimitThatIsNoNumberConvertsTheWholeFileAndSaysSo) {
    // Lists written elsewhere: the window refuses these, the run cannot use them.
    const QStringList cells{"abc", "12abc", "-5", "7.5"};
    for (const QString& mb : cells)
        items.add("/m/" + mb + ".mp4", {{"COL_RANGE_ALL", "0"}, {"COL_RANGE_MB", mb}});
    // Blanks around the number are trimmed, so " 718 " gives 718.
    items.add("/m/ok.mp4", {{"COL_RANGE_ALL", "0"}, {"COL_RANGE_MB", " 718 "}});
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    // Each cell that is not a number, including "-5" and "7.5", gives no size limit.
    EXPECT_EQ(control.sizes,
              (QList<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 718}));
    for (const QString& mb : cells)
        EXPECT_TRUE(
            log.contains(" - The size limit '" + mb + "' is not a number: the whole file is converted."))
            << mb.toStdString();
    // Exactly one message is logged per bad cell.
    EXPECT_EQ(log.filter("is not a number").size(), cells.size());
    // A bad size limit is reported but is not an error.
    EXPECT_FALSE(run.hadError());
}

TEST_F(Run, AbortAsksThenStops) {
    items.add("/m/a.mp4");
    items.add("/m/b.mp4");
    // Hang keeps the first conversion from ever completing, so the run is still busy when Abort
    // asks.
    control.script = {ScriptedControl::Hang};
    ASSERT_TRUE(run.Start(settings));
    prompt->push(PromptAnswer::No);
    // Answering No leaves the run going and makes Abort return false.
    EXPECT_FALSE(run.Abort());
    EXPECT_TRUE(run.isRunning());
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(run.Abort());
    waitForEnd();
    // The question is padded with 33 blanks.
    EXPECT_EQ(prompt->asked.value(0), "Abort operation?" + QString(33, ' '));
    EXPECT_EQ(finished, QList<bool>{true});
    // The control is aborted once, for the Yes answer only.
    EXPECT_EQ(control.aborts, 1);
    EXPECT_EQ(items.shown[1].last(), "Aborted.");
    EXPECT_FALSE(items.shown.contains(2));
    EXPECT_TRUE(log.contains("Aborted"));
}

TEST_F(Run, AbortOfARealConversionIsNoError) {
    const QString clip = home.file("long.avi");
    // The clip is long enough that progress is reported before the conversion ends.
    ASSERT_TRUE(test::MakeClip(clip, 60, true, true, {"-c:v", "mpeg4", "-c:a", "mp2"}));
    items.add(clip);
    cVideoPort real;
    BatchRun r(real, items);
    // attach connects the real port to this run so its events reach it.
    real.attach(r);
    QStringList lines;
    bool ended = false, aborted = false, errorLink = false;
    QObject::connect(&r, &BatchRun::logLine, [&](const QString& l) { lines << l.section(':', 3); });
    // Keeps a record of whether the error link was ever turned on.
    QObject::connect(&r, &BatchRun::errorLinkVisible, [&](bool on) { errorLink = errorLink || on; });
    QObject::connect(&r, &BatchRun::finished, [&](bool a) {
        ended = true;
        aborted = a;
    });
    // The user aborts once the conversion is under way.
    int firstPercent = -1;
    // The Yes answer is pushed before Abort so the question finds it waiting. The guard makes this
    // happen once, at the first non-zero percentage.
    QObject::connect(&real.control(), &cVideo::ConvertProgress, &r, [&](int percent) {
        if (percent == 0 || firstPercent >= 0) return;
        firstPercent = percent;
        prompt->push(PromptAnswer::Yes);
        r.Abort();
    });
    ASSERT_TRUE(r.Start(settings));
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Shows that the abort came before the conversion could finish.
    ASSERT_LT(firstPercent, 100);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(items.shown[1].last(), "Aborted.");
    EXPECT_TRUE(lines.contains("Aborted"));
    EXPECT_FALSE(lines.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
    EXPECT_FALSE(errorLink);
    EXPECT_FALSE(r.hadError());
    EXPECT_EQ(prompt->asked, QStringList{"Abort operation?" + QString(33, ' ')}); // no error box
    // An aborted item counts as none of converted, failed or skipped.
    EXPECT_EQ(r.failedCount() + r.convertedCount() + r.skippedCount(), 0);
    // The Hidden flag also lists dot-files, so this shows that neither an output nor a hidden
    // partial file was left behind.
    EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

namespace {
// A run with the real control over `items`, recording what a window would show.
struct RealRun {
    // Declared before run, because run is built from it and members are constructed in declaration
    // order.
    cVideoPort control;
    BatchRun run;
    QStringList log;
    QList<bool> finished;
    explicit RealRun(RunItems& items) : run(control, items) {
        control.attach(run);
        QObject::connect(&run, &BatchRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        QObject::connect(&run, &BatchRun::finished, [this](bool aborted) { finished << aborted; });
    }
    void waitForEnd() {
        while (finished.isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One more pass delivers events already queued behind finished.
        QCoreApplication::processEvents();
    }
};
} // namespace

TEST_F(Run, APipeNamedLikeAClipIsPassedOverWithoutWaiting) {
    // Opening a pipe that nobody writes to would wait for a writer; it is not a file to
    // convert, and the run says so at once and goes on.
    const QString pipe = home.file("two.avi");
    // mkfifo makes a named pipe with an ".avi" name. Opening it for reading would block until a
    // writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(test::MakeClip(home.file("one.mp4"), 1));
    ASSERT_TRUE(test::MakeClip(home.file("three.mp4"), 1));
    for (const char* name : {"one.mp4", "two.avi", "three.mp4"})
        items.add(home.file(name));
    RealRun r(items);
    ASSERT_TRUE(r.run.Start(settings));
    r.waitForEnd();
    EXPECT_EQ(r.finished, QList<bool>{false});
    // The message, then why the reader could not open it.
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(prompt->asked[0].startsWith("Error opening the source file.\r\n\r\n"))
        << prompt->asked[0].toStdString();
    // "Error opening the source file.\r\n\r\n" is 34 characters, so a longer question carries the
    // reader's reason.
    EXPECT_GT(prompt->asked[0].size(), 34);
    EXPECT_EQ(items.shown[2].last(), "Error opening the source file.");
    // Both real clips were converted around the pipe.
    EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"one.avi", "three.avi"}));
    EXPECT_EQ(r.run.convertedCount(), 2);
    EXPECT_EQ(r.run.failedCount(), 1);
}

TEST_F(Run, AbortAnswersWhileASourceOnAHungDriveOpens) {
    // The second source is on a drive whose server went away: its opening waits in the kernel,
    // where no abort reaches it. The window's thread keeps turning, and Abort ends the run.
    test::HungMount drive(home.file("hung"));
    // Skips the test where a hung mount cannot be set up.
    if (!drive.ok()) GTEST_SKIP() << drive.why().toStdString();
    ASSERT_TRUE(test::MakeClip(home.file("one.mp4"), 1));
    items.add(home.file("one.mp4"));
    items.add(drive.file("two.avi"));
    RealRun r(items);
    int ticksWhileStuck = 0;
    bool aborted = false;
    QTimer ticker;
    ticker.setInterval(5);
    // Every 5 ms this checks the drive. After it has had a waiting opener for at least three
    // ticks, it aborts once, with Yes already pushed.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (aborted || drive.waiting() == 0 || ++ticksWhileStuck < 3) return;
        aborted = true;
        prompt->push(PromptAnswer::Yes);
        EXPECT_TRUE(r.run.Abort());
    });
    ticker.start();
    ASSERT_TRUE(r.run.Start(settings));
    r.waitForEnd();
    ticker.stop();
    EXPECT_TRUE(aborted);
    EXPECT_EQ(r.finished, QList<bool>{true});
    EXPECT_EQ(prompt->asked, QStringList{"Abort operation?" + QString(33, ' ')}); // no error box
    // The last two log lines show that the run got no further than opening the second source.
    EXPECT_EQ(r.log.mid(r.log.size() - 2), (QStringList{" - Opening two.avi", "Aborted"}));
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_EQ(items.shown[2].last(), "Aborted.");
    EXPECT_FALSE(r.run.hadError());
    // The first item's file is there, whole; nothing else was begun.
    EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"one.avi"});
    // The first output's duration is within 0.2 s of the 1 s clip.
    EXPECT_NEAR(test::Probe(home.file("out/one.avi"), "format=duration").toDouble(), 1.0, 0.2);
    // The drive gives up: the opening that was let go comes back to a run that is over.
    drive.release();
    // The late result is delivered, and finished does not fire a second time.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.finished, QList<bool>{true});
}

TEST_F(Run, DestinationFolderIsOfferedForCreation) {
    items.add("/m/a.mp4");
    settings.destFolder = home.file("new/dest");
    prompt->push(PromptAnswer::No);
    // Answering No to creating the folder makes Start return false without running.
    EXPECT_FALSE(run.Start(settings));
    EXPECT_EQ(prompt->asked.value(0),
              "The folder " + home.file("new/dest/") + " not exist.\r\nWould you like to create it?");
    prompt->push(PromptAnswer::Yes);
    EXPECT_TRUE(run.Start(settings));
    waitForEnd();
    EXPECT_TRUE(FileExists(home.file("new/dest/a.avi")));

    // A file holding the folder's name: no question, the folder's message, no run.
    WriteTextFile("x", home.file("plain"));
    settings.destFolder = home.file("plain");
    prompt->asked.clear();
    EXPECT_FALSE(run.Start(settings));
    // Only the path message is shown, and the run is not started.
    EXPECT_EQ(prompt->asked, QStringList{"The path: " + home.file("plain/") + " cannot be created."});
    EXPECT_FALSE(run.isRunning());
}

TEST_F(Run, LeftoversOfDeadWritersAreRemovedAtStart) {
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    // One past pid_max cannot be a process ID, so this part file's writer counts as dead.
    const QString dead =
        home.file(QString("out/.a.avi.%1-0.part").arg(pidMax.readAll().trimmed().toLongLong() + 1));
    // The test's parent process is alive, so this part file's writer counts as alive.
    const QString live = home.file(QString("out/.b.avi.%1-0.part").arg(::getppid()));
    WriteTextFile("half", dead);
    WriteTextFile("half", live);
    items.add("/m/c.mp4");
    ASSERT_TRUE(run.Start(settings));
    waitForEnd();
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(live)); // its writer may still be at work
}

TEST(RunArithmetic, TimeLeft) {
    EXPECT_EQ(BatchRun::TimeLeft(10, 0, 100), 0);
    // The result is the first argument times (third minus second) over the second: 10 × 80 / 20 =
    // 40. A second argument of 0 gives 0.
    EXPECT_EQ(BatchRun::TimeLeft(10, 20, 100), 40);
    EXPECT_EQ(BatchRun::TimeLeft(5, 2, 3), 2); // 2.5 rounds to the even 2
    // A second argument past the third gives 0, never a negative time.
    EXPECT_EQ(BatchRun::TimeLeft(10, 120, 100), 0);
    // The text goes in parentheses before the application's name.
    EXPECT_EQ(BatchRun::RunCaption("42 %"), "(42 %) Reelbatch 1.0");
}

namespace {
// allowed decides CanPowerOff, accept decides PowerOff, and powerOffs counts the PowerOff calls.
class FakePower : public PowerControl {
public:
    bool allowed = true;
    bool accept = true;
    int powerOffs = 0;
    bool CanPowerOff(QString* why) override {
        if (why) *why = allowed ? "yes" : "no";
        return allowed;
    }
    bool PowerOff(QString* why) override {
        ++powerOffs;
        if (why && !accept) *why = "Access denied";
        return accept;
    }
    std::shared_ptr<void> InhibitSleep(const QString&) override { return nullptr; }
};
} // namespace

TEST(TurnOff, CountsDownFromThirtyThenShutsDown) {
    auto power = std::make_shared<FakePower>();
    SetPowerControl(power);
    TurnOffCountdown c;
    QList<int> shown;
    QList<bool> shut;
    QObject::connect(&c, &TurnOffCountdown::secondsShown, [&](int s) { shown << s; });
    QObject::connect(&c, &TurnOffCountdown::shutDown, [&](bool ok) { shut << ok; });
    // Starting shows 30 at once.
    c.StartShutDown(30);
    // The countdown is ticked by hand instead of by a timer, so the test does not wait.
    while (shut.isEmpty())
        c.tick();
    EXPECT_EQ(shown.first(), 30);
    EXPECT_EQ(shown.last(), 0);
    EXPECT_EQ(shown.count(30), 2); // the start shows it, then the first tick
    // 30 is shown twice, then 29 down to 0, which makes 32 values.
    EXPECT_EQ(shown.size(), 32);
    EXPECT_EQ(shut, QList<bool>{true});
    EXPECT_EQ(power->powerOffs, 1);

    TurnOffCountdown now;
    QList<bool> nowShut;
    QObject::connect(&now, &TurnOffCountdown::shutDown, [&](bool ok) { nowShut << ok; });
    now.StartShutDown(30);
    // ShutdownNow powers off at once and signals shutDown once.
    now.ShutdownNow();
    EXPECT_EQ(nowShut.size(), 1);
    EXPECT_EQ(now.secondsLeft(), 0);

    TurnOffCountdown cancel;
    bool cancelled = false;
    QObject::connect(&cancel, &TurnOffCountdown::cancelled, [&] { cancelled = true; });
    cancel.StartShutDown(30);
    cancel.Cancel();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(cancel.isCounting());
    // The count covers the first countdown and ShutdownNow. Cancelling adds no power-off.
    EXPECT_EQ(power->powerOffs, 2);
    SetPowerControl(nullptr);
}

TEST(TurnOff, RefusalsAreReportedWithTheirNumbers) {
    auto power = std::make_shared<FakePower>();
    SetPowerControl(power);
    ShutdownReport r;
    // 32 is refused, with its own number and a description naming the value.
    EXPECT_FALSE(ShutdownSystem(32, &r));
    EXPECT_EQ(r.number, 0x8004062Fu);
    EXPECT_EQ(r.description, "Invalid parameter to ShutdownSystem: 32");
    EXPECT_TRUE(r.source.endsWith(".mShutDown"));
    // When power-off is not allowed, the description gives the reason and PowerOff is not called.
    power->allowed = false;
    EXPECT_FALSE(ShutdownSystem(1, &r));
    EXPECT_EQ(r.number, 0x8004062Eu);
    EXPECT_TRUE(r.description.startsWith(
        "Can't enable shutdown: You do not have the privileges to shutdown this system. ["));
    EXPECT_EQ(power->powerOffs, 0);
    power->allowed = true;
    // When PowerOff refuses, its reason ends the description.
    power->accept = false;
    EXPECT_FALSE(ShutdownSystem(1, &r));
    EXPECT_EQ(r.number, 0x8004062Bu);
    EXPECT_EQ(r.description, "ShutdownSystem failed: Access denied");
    SetPowerControl(nullptr);
}

TEST(EndEvents, PlanFollowsChecksAndOptions) {
    g_Options.Events.sPlayAtEnd = "/s/end.wav";
    g_Options.Events.bNoticeApp = true;
    g_Options.Events.sAppNotice = "notify-send 'Batch done'";
    // All three checks are on.
    EndEventChecks all{true, true, true};
    EndEventsPlan p = PlanEndEvents(all, "/out/", false);
    EXPECT_EQ(p.soundToPlay, "/s/end.wav");
    EXPECT_EQ(p.folderToOpen, "/out/");
    EXPECT_EQ(p.noticeCommand, "notify-send 'Batch done'");
    EXPECT_TRUE(p.startCountdown);
    g_Options.Events.bNoticeApp = false;
    // After an error there is no countdown, even with turning off checked.
    EXPECT_FALSE(PlanEndEvents(all, "/out/", true).startCountdown);
    // With no checks, the plan is empty whatever the options hold.
    p = PlanEndEvents(EndEventChecks{}, "/out/", false);
    EXPECT_TRUE(p.soundToPlay.isEmpty() && p.folderToOpen.isEmpty() && p.noticeCommand.isEmpty() &&
                !p.startCountdown);
    // The global options are reset so later tests start from the defaults.
    g_Options = AppOptions{};
}

TEST(EndEvents, NoticeProgramGetsItsArgumentsWithoutAShell) {
    test::TempHome home;
    // The semicolon and the blanks are part of the marker file's name.
    const QString marker = home.file("it ran; rm -rf x");
    // The command is split into arguments without a shell, so the quoted path is one argument and
    // the file with that literal name is created.
    ASSERT_TRUE(StartNoticeProgram("touch \"" + marker + "\""));
    // The program runs on its own, so the test polls for up to 200 × 10 ms.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
    // A command of blanks only is refused.
    EXPECT_FALSE(StartNoticeProgram("   "));
}
