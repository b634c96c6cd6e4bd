// The audio recorder window against a sound server of the test's own, whose microphone hears a
// steady 440 Hz sine: what it records, pauses, plays, asks and hands to the main list.
#include "core/capture/WaveFile.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmHelp.h"
#include "gui/app/frmMain.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "gui/lists/cGrid.h"
#include "support/SoundServer.h"
#include "support/TestEnv.h"
#include "support/WavChecks.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;
using rb::test::SoundServerEnvironment;

// Every test here depends on this server. server() is null when it could not start, and reason()
// says why.
static auto* const g_sound = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

namespace {

// An ASSERT inside a void helper only leaves the helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

class Recorder : public ::testing::Test {
protected:
    test::TempHome home;
    QTemporaryDir dir;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    // A QPointer, so tests that close the window, which then deletes itself, leave it null.
    // TearDown's delete of a null pointer then does nothing.
    QPointer<g_frmMicRecorder> w;

    void SetUp() override {
        // After GTEST_SKIP in SetUp, `w` is never created, so TearDown deletes nothing.
        if (!SoundServerEnvironment::server())
            GTEST_SKIP() << "no sound server: " << SoundServerEnvironment::reason().toStdString();
        SetPromptService(prompt);
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        w = new g_frmMicRecorder;
        w->show();
    }
    void TearDown() override {
        delete w.data();
        SetPromptService(nullptr);
    }
    template <class T> T* find(const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    // A missing button is recorded as a non-fatal failure instead of a crash on a null pointer.
    void click(const char* name) {
        if (auto* b = find<QAbstractButton>(name))
            b->click();
        else
            ADD_FAILURE() << "no button " << name;
    }
    // Selects by visible text, such as "16", "44100" and "Stereo".
    void choose(const char* bits, const char* rate, const char* channels) {
        w->cboBitPerSample->setCurrentText(bits);
        w->cboSamplesPerSec->setCurrentText(rate);
        w->cboChannels->setCurrentText(channels);
    }
    // Presses Record and waits for the first sound to reach the file. The input takes a moment
    // to start (a long one under the sanitizers); the lengths the tests compare are those of
    // what it records from then on.
    void startRecording() {
        click("cmdRecord");
        // Returns once the first sound has reached the file, so timing measured after this
        // excludes the input's start-up delay.
        EXPECT_TRUE(test::WaitFor([&] { return w->wave()->RecordedSeconds() > 0; }));
    }
    // Records for about `seconds` of the clock; returns how long it really ran.
    double record(double seconds) {
        // The spy exists before recording starts, so DoneRecord cannot be missed.
        QSignalSpy done(w->wave(), &cWave::DoneRecord);
        QElapsedTimer t;
        startRecording();
        t.start();
        QTest::qWait(int(seconds * 1000));
        click("cmdStopRec");
        // Measured at the Stop click, before the wait for DoneRecord, so the wait does not count
        // as recording time.
        const double ran = t.elapsed() / 1000.0;
        EXPECT_TRUE(test::WaitFor([&] { return done.count() == 1; }));
        return ran;
    }
};

} // namespace

TEST_F(Recorder, OpensWithTheFirstChoicesAndTheDevices) {
    EXPECT_EQ(w->windowTitle(), "Audio Recorder");
    EXPECT_EQ(w->cboBitPerSample->currentText(), "16");
    EXPECT_EQ(w->cboSamplesPerSec->currentText(), "44100");
    EXPECT_EQ(w->cboChannels->currentText(), "Stereo");
    EXPECT_EQ(w->txtAudioFile->text(), QDir::homePath() + "/wave_file.wav");
    ASSERT_EQ(w->cboDevices->count(), 1);
    EXPECT_EQ(w->cboDevices->currentText(), "0 - Microphone - 1");
    EXPECT_TRUE(w->lblNoDevice->isHidden());
    // Each log line ends in "\r\n". The last line at opening shows the level meter switched on.
    EXPECT_TRUE(w->LogText().endsWith(": MeterIn=True.\r\n"));
    EXPECT_EQ(w->prgMeter->maximum(), 120);
    EXPECT_EQ(find<QAbstractButton>("cmdRecord")->toolTip(), "Record");
    EXPECT_EQ(find<QAbstractButton>("cmdUnPauseIn")->text(), "Unpause Record");
}

// The main path twice, with another folder and another format the second time.
TEST_F(Recorder, RecordsTheMicrophoneInTheChosenFormat) {
    // The expected header values follow from the format: blockAlign is channels times bits/8, and
    // avgBytesPerSec is samplesPerSec times blockAlign. 8-bit mono at 22050 gives 1 and 22050;
    // 16-bit stereo at 44100 gives 2×2=4 and 44100×4=176400.
    struct Case {
        const char *bits, *rate, *channels, *folder;
        int ch, sps, align, avg;
    } cases[] = {{"8", "22050", "Mono", "first", 1, 22050, 1, 22050},
                 {"16", "44100", "Stereo", "second", 2, 44100, 4, 176400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        QDir(dir.path()).mkpath(c.folder);
        const QString path = dir.filePath(QString(c.folder) + "/take.wav");
        choose(c.bits, c.rate, c.channels);
        w->txtAudioFile->setText(path);
        QSignalSpy levels(w->wave(), &cWave::MeterLevel);
        const double ran = record(1.0);
        EXPECT_GT(levels.count(), 0);
        // The first argument of each MeterLevel signal is the level, and the loop keeps the
        // highest.
        int loudest = 0;
        for (const auto& l : levels)
            loudest = qMax(loudest, l.at(0).toInt());
        EXPECT_GT(loudest, 60);             // the sine is at half of full scale
        EXPECT_EQ(w->prgMeter->value(), 0); // back at rest after the recording

        const test::WavHeaderFields h = test::ReadHeaderBytes(path);
        ASSERT_TRUE(h.read);
        // Format tag 1 is uncompressed PCM.
        EXPECT_EQ(h.formatTag, 1);
        EXPECT_EQ(h.channels, c.ch);
        EXPECT_EQ(h.samplesPerSec, c.sps);
        EXPECT_EQ(h.blockAlign, c.align);
        EXPECT_EQ(h.avgBytesPerSec, c.avg);
        EXPECT_EQ(h.bitsPerSample, QString(c.bits).toInt());
        // The file's length must match the measured clock time within 0.2 s.
        EXPECT_NEAR(test::ProbedSeconds(path), ran, 0.2);
        EXPECT_NEAR(test::MainFrequency(path), test::SoundServer::kFrequency, test::kFrequencyTolerance);
        // Nothing is left beside it; the log ends with where it is.
        EXPECT_EQ(QDir(dir.filePath(c.folder)).entryList(QDir::Files), QStringList{"take.wav"});
        // SkipEmptyParts drops the empty piece after the final "\r\n", so the last element is the
        // last line.
        const QStringList log = w->LogText().split("\r\n", Qt::SkipEmptyParts);
        ASSERT_GE(log.size(), 2);
        EXPECT_TRUE(log[log.size() - 2].endsWith(": DoneRecord Event.")) << log[log.size() - 2].toStdString();
        EXPECT_TRUE(log.last().endsWith(": Written: " + path)) << log.last().toStdString();
    }
    // Across both cases, each step is logged exactly once per recording.
    const QStringList lines = w->LogText().split("\r\n", Qt::SkipEmptyParts);
    auto count = [&](const QString& m) {
        return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(m); });
    };
    EXPECT_EQ(count(": PreScreenClose."), 2);
    EXPECT_EQ(count(": RecordStart Success."), 2);
    EXPECT_EQ(count(": RecordStop Success."), 2);
    EXPECT_EQ(count(": DoneRecord Event."), 2);
}

TEST_F(Recorder, PauseAndResumeLeaveNoGapOfSilence) {
    const QString path = dir.filePath("paused.wav");
    w->txtAudioFile->setText(path);
    choose("16", "44100", "Mono");
    QSignalSpy done(w->wave(), &cWave::DoneRecord);
    startRecording();
    QTest::qWait(600);
    click("cmdPauseIn");
    EXPECT_TRUE(w->wave()->IsRecordPaused());
    QTest::qWait(800);
    click("cmdUnPauseIn");
    EXPECT_FALSE(w->wave()->IsRecordPaused());
    QTest::qWait(600);
    click("cmdStopRec");
    ASSERT_TRUE(test::WaitFor([&] { return done.count() == 1; }));
    // The 0.8 s of pause are not in the file, neither as sound nor as silence.
    EXPECT_NEAR(test::ProbedSeconds(path), 1.2, 0.25);
    // Silence no longer than 0.1 s shows the pause did not leave a quiet stretch in the file.
    EXPECT_LT(test::LongestSilence(path), 0.1);
    EXPECT_TRUE(w->LogText().contains(": RecordPause.\r\n"));
    EXPECT_TRUE(w->LogText().contains(": RecordUnPause.\r\n"));
}

TEST_F(Recorder, AsksBeforeRecordingOverAnExistingFile) {
    const QString path = dir.filePath("earlier.wav");
    writeBytes(path, "the earlier recording");
    w->txtAudioFile->setText(path);
    const QString question = "The file:" + path + " already exists.\n\nOverwrite it?";

    // After No, nothing records and the log is unchanged, so a refusal logs nothing.
    prompt->push(PromptAnswer::No);
    const QString before = w->LogText();
    click("cmdRecord");
    EXPECT_EQ(prompt->asked, QStringList{question});
    EXPECT_FALSE(w->wave()->IsRecording());
    EXPECT_EQ(w->LogText(), before);

    prompt->push(PromptAnswer::Yes);
    QSignalSpy done(w->wave(), &cWave::DoneRecord);
    click("cmdRecord");
    ASSERT_TRUE(w->wave()->IsRecording());
    QTest::qWait(500);
    // While it records, the earlier file is still whole.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the earlier recording");
    old.close();
    click("cmdStopRec");
    ASSERT_TRUE(test::WaitFor([&] { return done.count() == 1; }));
    // After Stop, the destination holds a readable WAV in place of the earlier bytes.
    EXPECT_TRUE(ReadWaveInfo(path).ok());
    // Two Record clicks, one question each.
    EXPECT_EQ(prompt->asked.size(), 2);
}

TEST_F(Recorder, PlaysARecordingToItsEnd) {
    const QString path = dir.filePath("short.wav");
    // A 1.2 s sine at 22050 Hz, long enough to see the play state before it ends.
    ASSERT_TRUE(test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.2", "-c:a", "pcm_s16le"},
        path));
    w->txtAudioFile->setText(path);
    QSignalSpy donePlay(w->wave(), &cWave::DonePlay);
    click("cmdPlay");
    EXPECT_TRUE(w->wave()->IsPlaying());
    // An empty line, then the start.
    EXPECT_TRUE(
        QRegularExpression("\r\n\r\n[^\r\n]*: PlayeStart Success\\.\r\n$").match(w->LogText()).hasMatch())
        << w->LogText().toStdString();
    // The total length is shown as h:mm:ss, so 1.2 s shows as "0:00:01".
    EXPECT_EQ(w->lbTotalLengthSec->text(), "0:00:01");
    EXPECT_TRUE(w->tmSlider->isActive());

    // Play while playing does nothing.
    const QString before = w->LogText();
    click("cmdPlay");
    EXPECT_EQ(w->LogText(), before);

    ASSERT_TRUE(test::WaitFor([&] { return donePlay.count() == 1; }));
    EXPECT_TRUE(w->LogText().endsWith(": DonePlay Event.\r\n"));
    QTest::qWait(150);
    // At the end of the sound the position slider reads 100.
    EXPECT_EQ(w->cSlider1->value(), 100);
    EXPECT_TRUE(w->tmSlider->isActive()); // it runs until Stop
    click("cmdStop");
    // Only Stop halts the slider timer and puts the slider back to 0.
    EXPECT_FALSE(w->tmSlider->isActive());
    EXPECT_EQ(w->cSlider1->value(), 0);
    EXPECT_TRUE(w->LogText().endsWith(": PlayStop Success.\r\n"));
}

TEST_F(Recorder, FilesItCannotPlayAreLoggedWithTheirReason) {
    // The first 44 bytes of a file ffmpeg wrote. They are written alone as nosound.wav, which the
    // recorder must report as holding no sound.
    QByteArray header;
    {
        const QString good = dir.filePath("good.wav");
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "pcm_s16le"}, good));
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        header = f.read(44);
    }
    struct Case {
        const char* name;
        QByteArray content;
        const char* logged;
    } cases[] = {
        {"zero.wav", QByteArray(), "The file is empty."},
        {"text.wav", QByteArray(100, 'x'), "The file is not a WAV file."},
        {"nosound.wav", header, "The WAV file holds no sound."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        writeBytes(path, c.content);
        w->txtAudioFile->setText(path);
        click("cmdPlay");
        EXPECT_TRUE(
            w->LogText().endsWith(": Error Play Start:" + path + " cannot be played: " + c.logged + "\r\n"))
            << w->LogText().toStdString();
        EXPECT_FALSE(w->wave()->IsPlaying());
    }
    // Missing: the window's own message, nothing logged.
    const QString missing = dir.filePath("missing.wav");
    w->txtAudioFile->setText(missing);
    const QString before = w->LogText();
    click("cmdPlay");
    // value(0) gives an empty string if nothing was asked, so the comparison fails instead of
    // reading out of range.
    EXPECT_EQ(prompt->asked.value(0), "The audio file " + missing + " doesn't exists");
    EXPECT_EQ(w->LogText(), before);
}

TEST_F(Recorder, EdgeCasesOfTheButtons) {
    QStringList added;
    // Add hands its files to this lambda instead of a main list, and `added` collects them.
    w->setAddToList([&](const QStringList& p) { added += p; });
    const QString sixtyFour = dir.filePath("64.wav"), sixtyFive = dir.filePath("65.wav");
    // 64 and 65 bytes sit either side of the size check: 64 is refused as empty, 65 is taken.
    writeBytes(sixtyFour, QByteArray(64, 'a'));
    writeBytes(sixtyFive, QByteArray(65, 'a'));
    const QString missing = dir.filePath("gone.wav");
    struct Case {
        QString path;
        QString message; // empty: handed to the list
    } cases[] = {
        {missing, "The file:" + missing + " was not found."},
        {"", "The file: was not found."},
        {sixtyFour, "The file:" + sixtyFour + " is empty."},
    };
    for (const Case& c : cases) {
        prompt->asked.clear();
        w->txtAudioFile->setText(c.path);
        click("cmdAdd");
        // Each refusal asks exactly one question and adds nothing.
        EXPECT_EQ(prompt->asked, QStringList{c.message});
        EXPECT_TRUE(added.isEmpty());
    }
    // The camera's twin message begins "The source file:"; this one does not.
    EXPECT_FALSE(prompt->asked.value(0).startsWith("The source file:"));

    // "Unpause Record" when not paused does nothing and logs nothing.
    const QString before = w->LogText();
    click("cmdUnPauseIn");
    EXPECT_EQ(w->LogText(), before);

    // "..." with an existing file asks; No keeps the old destination.
    w->txtAudioFile->setText(missing);
    prompt->asked.clear();
    prompt->push(PromptAnswer::No);
    // Called directly with the path as if chosen through "...". A question is asked only when the
    // file exists, and No leaves the field as it was.
    w->TakeChosenDestination(sixtyFive);
    EXPECT_EQ(prompt->asked, QStringList{"The file " + sixtyFive + " is already exists, overwrite it?"});
    EXPECT_EQ(w->txtAudioFile->text(), missing);
    prompt->push(PromptAnswer::Yes);
    w->TakeChosenDestination(sixtyFive);
    EXPECT_EQ(w->txtAudioFile->text(), sixtyFive);
    prompt->asked.clear();
    w->TakeChosenDestination(dir.filePath("new.wav"));
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_EQ(w->txtAudioFile->text(), dir.filePath("new.wav"));

    // Help opens the recorder's own page.
    click("cmdHelp");
    auto* help = w->findChild<frmHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->browser()->source().toLocalFile().endsWith("help/Audio Recorder.html"));
    EXPECT_TRUE(help->browser()->toPlainText().contains("Destination Wave File"));

    // 65 bytes are taken, and the window closes.
    w->txtAudioFile->setText(sixtyFive);
    click("cmdAdd");
    EXPECT_EQ(added, QStringList{sixtyFive});
    // Add closes the window, which deletes itself, so the QPointer turns null.
    EXPECT_TRUE(test::WaitFor([&] { return w.isNull(); }));
}

TEST_F(Recorder, BadDestinationsAreLoggedAndNothingIsWritten) {
    struct Case {
        QString path;
        QString logged;
    } cases[] = {
        {dir.filePath("no/such/folder/x.wav"),
         "The folder " + dir.filePath("no/such/folder") + " does not exist."},
        {dir.path(), dir.path() + " is a folder, not a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        w->txtAudioFile->setText(c.path);
        click("cmdRecord");
        EXPECT_TRUE(w->LogText().endsWith(": Error RecordStart ." + c.logged + "\r\n"))
            << w->LogText().toStdString();
        EXPECT_FALSE(w->wave()->IsRecording());
    }
    // Neither failed start leaves a file in the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(Recorder, AMicrophoneUnpluggedWhileRecordingLeavesAPlayableFileAndTheListFollows) {
    const QString path = dir.filePath("unplugged.wav");
    w->txtAudioFile->setText(path);
    QSignalSpy done(w->wave(), &cWave::DoneRecord);
    QElapsedTimer t;
    startRecording();
    t.start();
    QTest::qWait(800);
    // Read just before the unplug. This is the least the file must keep.
    const double recordedBefore = w->wave()->RecordedSeconds();
    ASSERT_TRUE(SoundServerEnvironment::server()->unplugMicrophone());
    const double unpluggedAt = t.elapsed() / 1000.0;
    ASSERT_TRUE(test::WaitFor([&] { return done.count() == 1; }));
    EXPECT_TRUE(
        w->LogText().contains(": Error Record .The recording stopped: the sound input Microphone went away."))
        << w->LogText().toStdString();
    EXPECT_TRUE(w->LogText().endsWith(": Written: " + path + "\r\n")) << w->LogText().toStdString();
    EXPECT_TRUE(w->LogText().contains(": DoneRecord Event.\r\n"));
    // The window follows the device: gone from the list, and the window says what to do.
    while (w->cboDevices->count() != 0 || w->lblNoDevice->isHidden())
        QTest::qWait(5);
    EXPECT_TRUE(w->lblNoDevice->text().contains("Connect a microphone"));
    // What came before the device went away, and nothing after.
    const double kept = test::ProbedSeconds(path);
    EXPECT_GT(recordedBefore, 0.2);
    // The file keeps everything recorded before the unplug, within a thousandth of a second of
    // rounding. It holds less than the time up to the unplug plus 0.2 s, so nothing comes after
    // it.
    EXPECT_GE(kept, recordedBefore - 0.001);
    EXPECT_LT(kept, unpluggedAt + 0.2);
    // Plugging back in makes the list find the microphone again and choose it.
    EXPECT_TRUE(SoundServerEnvironment::server()->plugMicrophone());
    // Back in the list, chosen, and the message goes.
    while (w->cboDevices->count() != 1 || !w->lblNoDevice->isHidden())
        QTest::qWait(5);
    EXPECT_EQ(w->cboDevices->currentText(), "0 - Microphone - 1");
}

TEST_F(Recorder, ClosingStopsTheRecordingAndKeepsIt) {
    const QString path = dir.filePath("closed.wav");
    w->txtAudioFile->setText(path);
    startRecording();
    QTest::qWait(700);
    // Closing while recording stops it. The file keeps about the 0.7 s recorded, within 0.3 s.
    w->close();
    EXPECT_TRUE(test::WaitFor([&] { return w.isNull(); }));
    EXPECT_NEAR(test::ProbedSeconds(path), 0.7, 0.3);
}

// The recorder from the main window: its menu entries and button, and "Add".
TEST(RecorderFromMain, OpensFromTheMenusAndAddsTheRecording) {
    // Skips like the fixture when no server could start.
    if (!SoundServerEnvironment::server())
        GTEST_SKIP() << "no sound server: " << SoundServerEnvironment::reason().toStdString();
    test::TempHome home;
    auto prompt = std::make_shared<ScriptedPrompt>();
    SetPromptService(prompt);
    InitIdentity();
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = LoadOptions();
    // Lives on the stack and is destroyed when the test ends, after CloseWithoutAsking.
    frmMain main;
    main.LoadWindow();
    main.show();
    ASSERT_NE(main.action("Audio Recorder"), nullptr);
    ASSERT_NE(main.action("AddFromMic"), nullptr);
    EXPECT_EQ(main.action("AddFromMic")->text(), "Add from Microphone");
    auto* button =
        main.findChild<QToolBar*>("cControlToolBar")->findChild<QAction*>("cControlToolBarAudioRecorder");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Audio Recorder");
    auto openRecorders = [&] { return main.findChildren<g_frmMicRecorder*>().size(); };
    // Each entry opens it, not modal; asked again, the open one is shown.
    for (QAction* a : {main.action("Audio Recorder"), main.action("AddFromMic"), button}) {
        a->trigger();
        ASSERT_EQ(openRecorders(), 1);
        auto* r = main.findChild<g_frmMicRecorder*>();
        EXPECT_TRUE(r->isVisible());
        EXPECT_FALSE(r->isModal());
        r->cboChannels->setCurrentText("Mono");
        // With the recorder already open, another command shows the same window. The Mono choice
        // still being set shows it was not rebuilt.
        if (a == main.action("AddFromMic")) {
            main.action("Audio Recorder")->trigger();
            EXPECT_EQ(main.findChild<g_frmMicRecorder*>(), r);
            EXPECT_EQ(r->cboChannels->currentText(), "Mono");
        }
        r->close();
        ASSERT_TRUE(test::WaitFor([&] { return openRecorders() == 0; }));
    }

    // Record, then Add: the file is in the main list.
    QTemporaryDir dir;
    // ShowAudioRecorder returns the recorder it shows, so the test can use it without going
    // through a menu.
    auto* rec = main.ShowAudioRecorder();
    const QString path = dir.filePath("for the list.wav");
    rec->txtAudioFile->setText(path);
    QSignalSpy done(rec->wave(), &cWave::DoneRecord);
    rec->findChild<QAbstractButton*>("cmdRecord")->click();
    QTest::qWait(1000);
    rec->findChild<QAbstractButton*>("cmdStopRec")->click();
    ASSERT_TRUE(test::WaitFor([&] { return done.count() == 1; }));
    rec->findChild<QAbstractButton*>("cmdAdd")->click();
    ASSERT_TRUE(test::WaitFor([&] { return main.grid()->RowCount() == 1; }));
    // The "File" column shows only the file name, not the folder.
    EXPECT_EQ(main.grid()->CellText(1, "File"), "for the list.wav");
    EXPECT_TRUE(test::WaitFor([&] { return openRecorders() == 0; }));
    main.CloseWithoutAsking();
    SetPromptService(nullptr);
}
