// What a batch run shows of real conversions: a source that ended early is logged and still
// counts as converted; a full destination is named in the log and in the error box.
#include "MediaTestUtil.h"
#include "core/convert/BatchRun.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "support/ScriptedConvertPort.h"

#include <QDir>
#include <QRegularExpression>
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

// Runs a BatchRun over the cVideoPort and ScriptedItems with a scripted prompt. run is built from
// control and items, so it must stay declared after them, because members are set up in
// declaration order.
class ConvertRun : public ::testing::Test {
protected:
    TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    cVideoPort control;
    ScriptedItems items;
    BatchRun run{control, items};
    QStringList log;
    RunSettings settings;

    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
        control.attach(run);
        // section(':', 3) keeps what follows the third colon, so "a:b:c: - Done." is logged as " -
        // Done.". Colons inside the message itself, as in the disk-full line, stay in.
        QObject::connect(&run, &BatchRun::logLine, [this](const QString& l) { log << l.section(':', 3); });
        settings.destFolder = home.file("out");
        settings.namePattern = "[file_name].[convert_extension]";
        settings.formatItem = "AVI - Audio-Video Interleave";
        settings.control.OutputFormat = 1;
        QDir().mkpath(home.file("out"));
    }
    // Clears the prompt service so that nothing after this test reaches the ScriptedPrompt this
    // fixture owned.
    void TearDown() override { SetPromptService(nullptr); }
    // Waits in a local event loop until the run says it has finished. An ASSERT here returns only
    // from this helper, so a test that calls it goes on after a failed Start.
    void runToTheEnd() {
        QEventLoop loop;
        QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
        ASSERT_TRUE(run.Start(settings));
        loop.exec();
    }
};

TEST_F(ConvertRun, SourceThatEndedEarlyIsLoggedAndCountsAsConverted) {
    // The +faststart flag puts the index at the front of the file, so half of its bytes still
    // opens and plays about four of the ten seconds.
    ASSERT_TRUE(MakeMedia(home.file("ten.mp4"),
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=10", "-f", "lavfi",
                           "-i", "sine=duration=10", "-pix_fmt", "yuv420p", "-movflags", "+faststart"}));
    QFile whole(home.file("ten.mp4"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(home.file("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    cut.close();
    items.add(home.file("cut.mp4"));

    runToTheEnd();
    // The early end is logged as a line of its own between the start and the success lines. The
    // item still ends as Done., with no run error and no prompt.
    EXPECT_EQ(log,
              (QStringList{" - Opening cut.mp4", " - Start convert...",
                           "The source ended early, at 0:00:04 of 0:00:10.", " - Success.", " - Done."}));
    EXPECT_FALSE(run.hadError());
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_TRUE(FileExists(home.file("out/cut.avi")));
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(ConvertRun, FullDestinationIsNamedInTheLogAndTheErrorBox) {
    ASSERT_TRUE(MakeMedia(home.file("four.wav"), {"-f", "lavfi", "-i", "sine=duration=4", "-ac", "2"}));
    items.add(home.file("four.wav"));
    const QString tiny = home.file("tiny");
    ASSERT_TRUE(QDir().mkpath(tiny));
    // Mounting needs privileges, so the test is skipped without them. 64 KB cannot hold four
    // seconds of 16-bit stereo at 44.1 kHz: 4 × 44100 × 4 = 705600 bytes.
    if (RunProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny}) != 0)
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    // The destructor unmounts at the end of the test, even after an assertion has returned early.
    struct Unmount {
        QString dir;
        ~Unmount() { RunProgram("umount", {dir}); }
    } unmount{tiny};
    settings.destFolder = tiny;
    settings.formatItem = "WAV - Waveform Audio Format";
    settings.control.OutputFormat = 13;

    runToTheEnd();
    // The log line is the first line and the code, then the file the error is about.
    EXPECT_FALSE(log.filter(QRegularExpression("^Writing the output file failed: No space left on device\\. "
                                               "\\(2\\): Destination: .*four\\.wav$"))
                     .isEmpty())
        << log.join('\n').toStdString();
    // The error box is asked once. Its text starts with "Erorr:", spelled as the run writes it.
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(
        prompt->asked[0].startsWith("Erorr:Writing the output file failed: No space left on device. (2)"))
        << prompt->asked[0].toStdString();
    EXPECT_TRUE(run.hadError());
    // The partly written output is not left in the full destination.
    EXPECT_FALSE(QFile::exists(tiny + "/four.wav"));
}

// Sound files converted two at once, each on a control of its own.
class ConvertSideBySide : public ConvertRun {
protected:
    // Pairs of row and text, in the order they were drawn across all rows.
    QList<QPair<int, QString>> rows; // every row's texts, in the order they were shown

    void SetUp() override {
        ConvertRun::SetUp();
        settings.formatItem = "MP3 - MPEG-1 Audio Layer 3";
        settings.control.OutputFormat = 12;
        // Lets two items convert at the same time.
        run.setItemsAtOnce(2);
    }
    void addSound(const QString& name, int seconds) {
        ASSERT_TRUE(MakeMedia(home.file(name),
                              {"-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=44100:duration=" + QString::number(seconds)}));
        items.add(home.file(name));
    }
};

// The rows of ScriptedItems, also in the order they were shown across rows.
class JournalItems : public ScriptedItems {
public:
    QList<QPair<int, QString>>* journal = nullptr;
    // Draws through ScriptedItems first, so shown keeps filling, then adds the pair to the
    // journal. journal must point at a live list before the first draw.
    void DrowProgress(int row, const QString& text, bool percent) override {
        ScriptedItems::DrowProgress(row, text, percent);
        *journal << qMakePair(row, text);
    }
};

TEST_F(ConvertSideBySide, TwoItemsConvertTogetherWithTheirOwnRowsAndLogLines) {
    JournalItems journal;
    journal.journal = &rows;
    // This test drives its own BatchRun over JournalItems. The control is attached to it the same
    // way the fixture attached run, and the same two-at-once setting is given.
    BatchRun batch{control, journal};
    control.attach(batch);
    batch.setItemsAtOnce(2);
    QStringList lines;
    QObject::connect(&batch, &BatchRun::logLine, [&](const QString& l) { lines << l.section(':', 3); });
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        ASSERT_TRUE(
            MakeMedia(home.file(name), {"-f", "lavfi", "-i", "sine=frequency=440:duration=6", "-ac", "2"}));
        journal.add(home.file(name));
    }
    QEventLoop loop;
    QObject::connect(&batch, &BatchRun::finished, &loop, &QEventLoop::quit);
    ASSERT_TRUE(batch.Start(settings));
    loop.exec();

    EXPECT_FALSE(batch.hadError());
    EXPECT_EQ(batch.convertedCount(), 3);
    // The second item was under way before the first was done.
    EXPECT_LT(rows.indexOf(qMakePair(2, QString("Preparing..."))),
              rows.indexOf(qMakePair(1, QString("Done."))));
    for (int row : {1, 2, 3}) {
        EXPECT_EQ(journal.shown[row].first(), "Preparing...");
        EXPECT_EQ(journal.shown[row].last(), "Done.");
        EXPECT_TRUE(journal.shown[row].contains("100%")) << row;
    }
    QStringList expected;
    // Each item's log lines still come out together and in item order, even though the conversions
    // ran side by side.
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        expected << QString(" - Opening ") + name << " - Start convert..."
                 << " - Success.";
    expected << " - Done.";
    EXPECT_EQ(lines, expected);
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        const Summary r = Summarize(home.file(QString("out/") + name));
        EXPECT_EQ(r.audio, "mp3") << name;
        EXPECT_NEAR(r.duration, 6.0, 0.2) << name;
    }
    // Only the finished outputs are left in the destination, with no temporary files.
    EXPECT_TRUE(Leftovers(home.file("out")).isEmpty());
}

TEST_F(ConvertSideBySide, AbortWithTwoItemsRunningLeavesNeitherFile) {
    addSound("long1.wav", 120);
    addSound("long2.wav", 120);
    addSound("long3.wav", 120);
    // Abort once both items have shown progress of their own.
    bool aborted = false;
    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    // overallBar is used as a regular tick. The run is aborted once rows 1 and 2 each show a text
    // ending in '%', and the aborted flag keeps AbortNow from being called twice.
    QObject::connect(&run, &BatchRun::overallBar, &run, [&](int, int, const QString&) {
        auto percent = [&](int row) {
            for (const QString& t : items.shown.value(row))
                if (t.endsWith('%')) return true;
            return false;
        };
        if (!aborted && percent(1) && percent(2)) {
            aborted = true;
            run.AbortNow();
        }
    });
    ASSERT_TRUE(run.Start(settings));
    loop.exec();
    ASSERT_TRUE(aborted) << "the run ended before both items showed progress";
    EXPECT_EQ(run.end(), run::RunEnd::Aborted);
    EXPECT_EQ(items.shown[1].last(), "Aborted.");
    EXPECT_EQ(items.shown[2].last(), "Aborted.");
    // Only two items run at once and the abort came while they were running, so row 3 was never
    // drawn.
    EXPECT_FALSE(items.shown.contains(3)); // never started
    EXPECT_EQ(run.convertedCount(), 0);
    EXPECT_EQ(run.failedCount(), 0);
    for (const char* name : {"long1.mp3", "long2.mp3", "long3.mp3"})
        EXPECT_FALSE(QFile::exists(home.file(QString("out/") + name))) << name;
    EXPECT_TRUE(Leftovers(home.file("out")).isEmpty());
    // One log line reads exactly "Aborted" for the whole run, not one per item.
    EXPECT_EQ(log.count("Aborted"), 1);
}

TEST_F(ConvertSideBySide, DiskFilledByTwoItemsReportsBoth) {
    addSound("four1.wav", 4);
    addSound("four2.wav", 4);
    const QString tiny = home.file("tiny");
    ASSERT_TRUE(QDir().mkpath(tiny));
    if (RunProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny}) != 0)
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    struct Unmount {
        QString dir;
        ~Unmount() { RunProgram("umount", {dir}); }
    } unmount{tiny};
    settings.destFolder = tiny;
    settings.formatItem = "WAV - Waveform Audio Format";
    settings.control.OutputFormat = 13;

    runToTheEnd();
    // Each of the two items logs its own disk-full line and counts as failed, but the error box
    // appears only once for the run.
    EXPECT_EQ(
        log.filter(QRegularExpression("^Writing the output file failed: No space left on device")).size(), 2)
        << log.join('\n').toStdString();
    EXPECT_EQ(run.failedCount(), 2);
    EXPECT_EQ(prompt->asked.size(), 1); // the error box, once a run
    // Neither partial file is left, hidden files included.
    EXPECT_TRUE(QDir(tiny).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
