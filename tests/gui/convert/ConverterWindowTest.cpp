/*
 * Drives the video converter window end to end with GoogleTest and Qt Test. Each fixture test
 * builds the window over a scripted convert port and item list, works it through its buttons or
 * its entry points from the main window, then checks labels, log lines, asked questions, power
 * calls, notices and files on disk. SetUp swaps the global prompt, power, notifier and desktop
 * "file" URL handler for recording objects, and TearDown destroys the window before putting them
 * back. Runs end through queued events, so tests wait in waitForIdle. A few tests use a real
 * cVideoPort on generated clips, and the turn-off countdown is driven through a modal watcher.
 */
#include "core/convert/BatchRun.h"
#include "core/convert/ControlSettings.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/TurnOffCountdown.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/convert/frmTurnOff.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/MessageBoxPrompt.h"
#include "support/HungMount.h"
#include "support/ScriptedConvertPort.h"
#include "support/ModalWatch.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

// Lets GoogleTest print a QString in a failed expectation as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Records what the window hands to the desktop to open, instead of opening it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Local paths of every file URL the window asked the desktop to open, in order. Because the
    // class declares Q_OBJECT inside this .cpp, the generated .moc is included at the end of the
    // file.
    QStringList files;
public slots:
    // Registered in SetUp as the handler for the "file" scheme, looked up by this slot's name, so
    // each QDesktopServices::openUrl call lands here and nothing opens.
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

namespace {

// What the window asks the desktop to show.
class Notices : public DesktopNotifier {
public:
    // One entry per notice, with summary and body joined by "|", for example "Reelbatch
    // 1.0|Converted 1 of 5 items".
    QStringList shown;
    void Notify(const QString& summary, const QString& body) override { shown << summary + "|" + body; }
};

// Power control that only counts what it is asked to do, so tests can check that each sleep
// inhibit is released and how often power-off was tried.
class FakePower : public PowerControl {
public:
    // Sets PowerOff's result; when false, PowerOff also reports "Access denied" through why.
    bool accept = true;
    int powerOffs = 0;
    int inhibits = 0;
    int released = 0;
    // Always answers yes, so the window is never kept off the turn-off path by this check.
    bool CanPowerOff(QString* why) override {
        if (why) *why = QStringLiteral("yes");
        return true;
    }
    bool PowerOff(QString* why) override {
        ++powerOffs;
        if (why && !accept) *why = QStringLiteral("Access denied");
        return accept;
    }
    // The returned token's deleter raises released, so released counts the tokens whose last
    // shared_ptr copy has gone. For example, one run that ends gives inhibits 1 and released 1.
    std::shared_ptr<void> InhibitSleep(const QString& reason) override {
        ++inhibits;
        lastReason = reason;
        // The deleter captures this, so every token must be dropped before this object is
        // destroyed. The fixture's TearDown resets the window first, and power stays alive as a
        // fixture member until after that.
        return std::shared_ptr<void>(new int(0), [this](void* p) {
            ++released;
            delete static_cast<int*>(p);
        });
    }
    QString lastReason;
};

// The log's texts without their date and time.
QStringList logTexts(const QPlainTextEdit* log) {
    // The lines keep their order. Empty lines are dropped, so a trailing newline adds no entry.
    QStringList out;
    for (const QString& line : log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QLatin1Char(':'), 3);
    return out;
}

// Runs `fn` on the turn-off window once it is shown modally, for as long as the returned
// watcher lives.
std::unique_ptr<QTimer> onCountdownWindow(std::function<void(frmTurnOff*)> fn) {
    return rb::test::onModal<frmTurnOff>(std::move(fn));
}

// Fixture holding one window, its scripted control and items, and the recorders for the window's
// signals. Every test starts from reset options and a fresh temporary home.
struct Converter : ::testing::Test {
    // Temporary home directory; home.file builds paths inside it.
    rb::test::TempHome home;
    // Queue of answers for the window's questions, which also records each question text in asked.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    rb::test::ScriptedConvertPort control;
    rb::test::ScriptedItems items;
    // Members are destroyed in reverse order of declaration, so win, declared below, goes before
    // this port.
    std::unique_ptr<cVideoPort> realPort; // outlives the window that drives it
    UrlCatcher opened;
    std::unique_ptr<g_frmVideoConverter> win;
    // Every caption the window sends for the main window, in order of emission.
    QStringList mainCaptions;
    // Each mainConvertEnabled value emitted. A normal run gives false at start and true at the
    // end.
    QList<bool> convertEnabled;
    int closeRequests = 0;

    void SetUp() override {
        // ASSERT_TRUE inside SetUp stops the test when the data folders cannot be prepared.
        ASSERT_TRUE(PrepareDataFolders());
        EnsureSettingsRoot();
        // Reset before each test, so event choices set by one test do not carry into the next.
        g_Options = AppOptions{};
        SetPromptService(prompt);
        SetPowerControl(power);
        SetNotifier(std::make_shared<Notices>()); // no desktop notices from the tests
        // Routes file URLs to opened by slot name, so opening the output folder or the error file
        // is only recorded.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        // The default destination exists, so a plain run is never stopped by the "create folder"
        // question.
        QDir().mkpath(home.file("out"));
    }
    void TearDown() override {
        // The window goes first, while the recording services it may still call are installed.
        win.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SetPowerControl(nullptr);
        SetNotifier(nullptr);
        SetPromptService(nullptr);
        g_Options = AppOptions{};
    }
    // Adds itemCount sources named /media/clip1.mp4 upward, builds the window on them and points
    // it at home/out/. The signal recorders are connected after construction, so they miss
    // anything emitted while the window is built.
    void open(int itemCount) {
        for (int i = 1; i <= itemCount; ++i) items.add(QStringLiteral("/media/clip%1.mp4").arg(i));
        win = std::make_unique<g_frmVideoConverter>(control, items);
        // The scripted port reports its outcomes to this run machine, as RacedPort below does
        // through run->onDone, so it must be set before any Start.
        control.run = &win->run();
        win->txtToPath->setEditText(home.file("out/"));
        QObject::connect(win.get(), &g_frmVideoConverter::mainCaptionChanged,
                         [this](const QString& c) { mainCaptions << c; });
        QObject::connect(win.get(), &g_frmVideoConverter::mainConvertEnabled, [this](bool on) { convertEnabled << on; });
        QObject::connect(win.get(), &g_frmVideoConverter::closeApplicationRequested, [this] { ++closeRequests; });
    }
    void waitForIdle() {
        // A run with a real control ends through events from its worker; wait for them rather
        // than for a number of turns of the loop, which a loaded machine can use up first.
        while (win->isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // One more pass delivers events queued as the run ended, such as handlers of the finished
        // signal.
        QCoreApplication::processEvents();
    }
    // Sets the three end-of-run choices: play the sound, open the destination folder, turn the
    // computer off.
    void checkEvents(bool sound, bool folder, bool turnOff) {
        win->chkPlaySound->setChecked(sound);
        win->chkOpenDestinationFolder->setChecked(folder);
        win->chkTurnOffComputer->setChecked(turnOff);
    }
};

} // namespace

TEST_F(Converter, OpensReadyWithTheSavedChoices) {
    // Options and the main scenario are set before open, because the window reads them while it is
    // built.
    g_Options.Events.bTurnOffComputer = true;
    g_Options.Events.bPlaySound = true;
    SaveMainScen("Video FLV - Flash Video");
    open(3);
    EXPECT_EQ(win->windowTitle(), "(0 %) Reelbatch 1.0");
    EXPECT_EQ(win->lblTitle->text(), "Video Converter");
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (0/3)");
    EXPECT_EQ(win->lblProgressCurrent->text(), "Ready");
    EXPECT_EQ(win->lblTimeLeft->text(), "Time Left: 00:00:00");
    EXPECT_EQ(win->lblFPS->text(), "FPS:0");
    EXPECT_EQ(win->XP_ProgressBarCurrent->text(), "0 %");
    // A new window logs these three lines, the last one naming the item count.
    EXPECT_EQ(logTexts(win->txtLog), (QStringList{"Loading properties...", "Ready.", "3 items to convert."}));
    EXPECT_EQ(win->cboScens->currentText(), "Video FLV - Flash Video");
    EXPECT_EQ(win->cboScens->count(), ListScens().size());
    EXPECT_TRUE(win->chkTurnOffComputer->isChecked());
    EXPECT_TRUE(win->chkPlaySound->isChecked());
    EXPECT_FALSE(win->chkOpenDestinationFolder->isChecked());
    EXPECT_TRUE(win->cmdStart->isEnabled() && win->cmdExit->isEnabled());
    EXPECT_FALSE(win->cmdAbort->isEnabled());
    EXPECT_TRUE(win->cmdStart->isDefault());
    EXPECT_TRUE(win->lblError->isHidden());

    // The tab pages report isVisible only once the window is shown.
    win->show();
    EXPECT_TRUE(win->TabProperties->isVisible());
    EXPECT_FALSE(win->TabLog->isVisible());
    ASSERT_EQ(win->cTabControl1->count(), 2);
    EXPECT_EQ(win->cTabControl1->tabText(0), "Properties");
    EXPECT_EQ(win->cTabControl1->tabText(1), "Log");
    win->cTabControl1->setCurrentIndex(1);
    EXPECT_TRUE(win->TabLog->isVisible());
    EXPECT_FALSE(win->TabProperties->isVisible());
    // characterCount counts the document's closing paragraph separator, so the last position a
    // cursor can reach is one less. The log is scrolled to its end.
    EXPECT_EQ(win->txtLog->textCursor().position(), win->txtLog->document()->characterCount() - 1);
}

TEST_F(Converter, EmptyHistoryGivesTheVideosFolder) {
    const QByteArray oldHome = qgetenv("HOME");
    QDir().mkpath(home.file("user/Videos"));
    // HOME is changed only while the window is built and restored at once. The window reads it
    // then to choose the Videos folder, with a trailing slash, when there is no history.
    qputenv("HOME", home.file("user").toLocal8Bit());
    win = std::make_unique<g_frmVideoConverter>(control, items);
    qputenv("HOME", oldHome);
    EXPECT_EQ(win->txtToPath->currentText(), home.file("user/Videos/"));
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (0/0)");
}

TEST_F(Converter, TellsTheDesktopHowManyConvertedWhenNobodyWatches) {
    auto notices = std::make_shared<Notices>();
    SetNotifier(notices);
    open(5);
    // The window has not been shown, so no window is active. That is what makes the run unwatched
    // and sends the result to the notifier.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QList<QList<int>> finished;
    QObject::connect(win.get(), &g_frmVideoConverter::runFinished,
                     [&](int converted, int total, bool aborted) {
                         finished << QList<int>{converted, total, aborted};
                     });
    // Item 1 converts, 2 fails, 3 leaves no output, 4 is skipped at the overwrite question
    // and 5 cannot be opened: one of five converted.
    ScenarioModel scen;
    ASSERT_TRUE(LoadScen(scen, win->cboScens->currentText()));
    // Puts a file where item 4's output will go, so the run asks the overwrite question for it.
    WriteTextFile("old", ConverterOutputPath(home.file("out/"), scen.value("Prefix"), 4, "clip4.mp4",
                                             scen.value("ConvertTo")));
    control.unopenable << "/media/clip5.mp4";
    // The three outcomes apply in turn to the items the port actually starts, one each for items 1
    // to 3.
    control.script = {rb::test::ScriptedConvertPort::Succeed, rb::test::ScriptedConvertPort::Fail,
                      rb::test::ScriptedConvertPort::NoOutput};
    // Answers for the questions the run asks, in the order they are asked.
    for (PromptAnswer a : {PromptAnswer::Ok, PromptAnswer::No, PromptAnswer::Ok})
        prompt->push(a);
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(notices->shown, QStringList{"Reelbatch 1.0|Converted 1 of 5 items"});
    // The finished signal is emitted once per run: one of five converted, not aborted.
    EXPECT_EQ(finished, (QList<QList<int>>{{1, 5, 0}}));

    // Again into another folder, with the window in front: everything converts, the window
    // shows it, and the desktop is left alone. The new run starts from 0 %.
    QDir().mkpath(home.file("out2"));
    // A fresh folder, so no overwrite question is asked on the second run.
    win->txtToPath->setEditText(home.file("out2/"));
    control.unopenable.clear();
    win->show();
    win->activateWindow();
    QCoreApplication::processEvents();
    // With the window active, a second notice would break the expectation below that shown still
    // holds one entry.
    ASSERT_EQ(QApplication::activeWindow(), win.get());
    win->cmdStart_Click();
    // The caption is reset as the run starts, before any progress arrives.
    EXPECT_EQ(win->windowTitle(), "(0 %) Reelbatch 1.0");
    waitForIdle();
    EXPECT_EQ(notices->shown.size(), 1);
    EXPECT_EQ(finished.last(), (QList<int>{5, 5, 0}));
}

TEST_F(Converter, RunsTheListWithTheChosenScenario) {
    open(2);
    QWidget mainWindow;
    // With a main window set, its title follows the run's progress captions.
    win->setMainWindow(&mainWindow);
    win->cboScens->setCurrentIndex(win->cboScens->findText("Audio MP3 - 192 kbps"));
    // No trailing slash. The window appends one, as checked after the run.
    win->txtToPath->setEditText(home.file("out")); // no final "/"
    QTest::mouseClick(win->cmdStart, Qt::LeftButton);
    EXPECT_TRUE(win->isRunning());
    EXPECT_FALSE(win->cmdStart->isEnabled());
    EXPECT_FALSE(win->cmdExit->isEnabled());
    EXPECT_TRUE(win->cmdAbort->isEnabled());
    // The sleep inhibit is taken when the run starts and is still held here.
    EXPECT_EQ(power->inhibits, 1);
    EXPECT_EQ(power->lastReason, "Converting");
    EXPECT_EQ(power->released, 0);
    waitForIdle();

    // The destination combo now shows the path with "/" added.
    EXPECT_EQ(win->txtToPath->currentText(), home.file("out/"));
    // The scenario went through the editor into the control and the names.
    EXPECT_EQ(ReadMainScen(), "Audio MP3 - 192 kbps");
    ScenarioModel expected;
    ASSERT_TRUE(LoadScen(expected, "Audio MP3 - 192 kbps"));
    const ControlSettings want = ControlSettingsFromScenario([&](const QString& e) { return expected.value(e); });
    // The settings are applied once per run, not once per item.
    EXPECT_EQ(control.applies, 1);
    EXPECT_EQ(control.applied.OutputFormat, want.OutputFormat);
    EXPECT_EQ(control.applied.AudioBitrate, want.AudioBitrate);
    EXPECT_EQ(control.applied.AudioCodec, want.AudioCodec);
    for (int i : {1, 2})
        EXPECT_TRUE(FileExists(ConverterOutputPath(home.file("out/"), expected.value("Prefix"), i,
                                                   QStringLiteral("clip%1.mp4").arg(i), expected.value("ConvertTo"))));
    EXPECT_EQ(ConvertExtension(expected.value("ConvertTo")), "MP3");

    // The run's outputs close the log, a line each.
    QStringList written;
    for (int i : {1, 2})
        written << " - Written: " + ConverterOutputPath(home.file("out/"), expected.value("Prefix"), i,
                                                        QStringLiteral("clip%1.mp4").arg(i),
                                                        expected.value("ConvertTo"));
    // mid(3) skips the three lines logged when the window opened.
    EXPECT_EQ(logTexts(win->txtLog).mid(3),
              (QStringList{" - Opening clip1.mp4", " - Start convert...", " - Success.", " - Opening clip2.mp4",
                           " - Start convert...", " - Success.", " - Done."} +
               written));
    // items.shown is keyed by the item's 1-based index.
    EXPECT_EQ(items.shown[2], (QStringList{"Preparing...", "50%", "Done."}));
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (2/2)");
    EXPECT_EQ(win->lblProgressCurrent->text(), "Ready");
    EXPECT_EQ(win->lblFPS->text(), "FPS:25");
    EXPECT_EQ(win->XP_ProgressBarCurrent->value(), 50);
    EXPECT_EQ(win->XP_ProgressBarCurrent->text(), "50 %");
    // The total bar holds 100 steps per item, so two items give a maximum of 200.
    EXPECT_EQ(win->XP_ProgressBar1->maximum(), 200);
    EXPECT_EQ(win->XP_ProgressBar1->value(), 200);
    EXPECT_EQ(win->XP_ProgressBar1->text(), "100 %");
    // The window keeps its last run caption; the main window gets its title back.
    EXPECT_EQ(win->windowTitle(), "(75 %) Reelbatch 1.0");
    EXPECT_TRUE(mainCaptions.contains("(25 %) Reelbatch 1.0"));
    EXPECT_EQ(mainCaptions.last(), AppTitle());
    EXPECT_EQ(mainWindow.windowTitle(), AppTitle());
    // The main window's convert action is turned off for the run and on again at its end.
    EXPECT_EQ(convertEnabled, (QList<bool>{false, true}));
    EXPECT_TRUE(win->cmdStart->isEnabled() && win->cmdExit->isEnabled());
    EXPECT_FALSE(win->cmdAbort->isEnabled());
    EXPECT_EQ(power->released, 1);
    // No question was asked: the destination existed and no output was there before.
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(Converter, DeclinedDestinationStartsNothingAndKeepsTheDefault) {
    open(1);
    win->cboScens->setCurrentIndex(win->cboScens->findText("Video FLV - Flash Video"));
    win->txtToPath->setEditText(home.file("missing/dest"));
    prompt->push(PromptAnswer::No);
    win->cmdStart_Click();
    EXPECT_FALSE(win->isRunning());
    // The question shows the path with "/" appended, a CR LF line break and the question.
    EXPECT_EQ(prompt->asked.value(0),
              "The folder " + home.file("missing/dest/") + " not exist.\r\nWould you like to create it?");
    // The main scenario is saved only when a run actually starts, so the Flash choice was not
    // kept.
    EXPECT_EQ(ReadMainScen(), DefaultScenName);
    EXPECT_EQ(control.applies, 0);
}

TEST_F(Converter, ExitIsRefusedWhileRunningAndTheMainWindowAborts) {
    open(2);
    // Hang leaves the first item converting, so the run stays open until it is aborted.
    control.script = {rb::test::ScriptedConvertPort::Hang};
    win->show();
    ASSERT_TRUE(win->StartFromMain("Video FLV - Flash Video"));
    EXPECT_EQ(win->cboScens->currentText(), "Video FLV - Flash Video");
    // close and Escape are both refused while running.
    EXPECT_FALSE(win->close());
    QTest::keyClick(win.get(), Qt::Key_Escape);
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->isRunning());

    // The main window's abort asks first; No leaves the run going.
    prompt->push(PromptAnswer::No);
    win->AbortFromMain();
    EXPECT_TRUE(win->isRunning());
    prompt->push(PromptAnswer::Yes);
    win->AbortFromMain();
    // value(1) is the second abort question, the one answered Yes.
    EXPECT_EQ(prompt->asked.value(1), "Abort operation?" + QString(33, ' '));
    EXPECT_TRUE(win->cmdExit->isEnabled()); // at once, before the run has wound up
    waitForIdle();
    EXPECT_EQ(control.aborts, 1);
    EXPECT_EQ(win->lblProgressCurrent->text(), "Aborted");
    EXPECT_EQ(items.shown[1].last(), "Aborted.");
    // There is no entry for item 2, so the abort stopped the run before the second item was
    // opened.
    EXPECT_FALSE(items.shown.contains(2));
    EXPECT_EQ(mainCaptions.last(), AppTitle());
    EXPECT_TRUE(win->cmdStart->isEnabled());
    // Once the run has ended, close is allowed again.
    EXPECT_TRUE(win->close());
}

TEST_F(Converter, SetAsDefaultIsOfferedOnlyForAnotherScenario) {
    open(1);
    QComboBox mainList;
    mainList.addItems(ListScens());
    // The main list shows the default scenario, the same one the window opens on.
    mainList.setCurrentText(DefaultScenName);
    win->setMainScensList(&mainList);
    win->show();
    EXPECT_EQ(win->cboScens->currentText(), DefaultScenName);
    // The link is enabled only while the window's scenario differs from the main list's.
    EXPECT_FALSE(win->lblSetAsDefaultFormat->isEnabled());
    win->cboScens->setCurrentIndex(win->cboScens->findText("Audio OGG - Ogg Vorbis"));
    EXPECT_TRUE(win->lblSetAsDefaultFormat->isEnabled());
    // The click saves the scenario, moves the main list to it and disables the link, since both
    // now agree.
    QTest::mouseClick(win->lblSetAsDefaultFormat, Qt::LeftButton);
    EXPECT_EQ(ReadMainScen(), "Audio OGG - Ogg Vorbis");
    EXPECT_EQ(mainList.currentText(), "Audio OGG - Ogg Vorbis");
    EXPECT_FALSE(win->lblSetAsDefaultFormat->isEnabled());
}

TEST_F(Converter, EditOpensTheEditorOnTheChosenScenario) {
    open(1);
    QComboBox mainList;
    mainList.addItems(ListScens());
    mainList.setCurrentIndex(mainList.findText("Video FLV - Flash Video"));
    win->setMainScensList(&mainList);
    win->cboScens->setCurrentIndex(win->cboScens->findText("Audio OGG - Ogg Vorbis"));
    QString editorShows, editorScen;
    bool modal = false;
    // cmdEditScen_Click below does not return while the modal editor is open. This zero-interval
    // timer runs inside that modal loop, reads the editor and closes it. It stops after the first
    // hit and is deleted once control returns to an event loop.
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* e = qobject_cast<frmConvertProperites*>(QApplication::activeModalWidget());
        if (!e) return;
        poll->stop();
        poll->deleteLater();
        // The editor's model holds the scenario the window had chosen, not the main one.
        modal = e->isModal();
        editorShows = e->cboScens->currentText();
        editorScen = e->model().value("ConvertTo");
        e->cmdExit_Click();
    });
    poll->start();
    win->cmdEditScen_Click();
    EXPECT_TRUE(modal);
    EXPECT_EQ(editorShows, "Audio OGG - Ogg Vorbis");
    EXPECT_EQ(editorScen, GetScenValue("ConvertTo", "Audio OGG - Ogg Vorbis"));
    // Afterwards the list follows the main window's scenario, which becomes the default.
    EXPECT_EQ(win->cboScens->currentText(), "Video FLV - Flash Video");
    EXPECT_EQ(ReadMainScen(), "Video FLV - Flash Video");
    EXPECT_FALSE(win->lblSetAsDefaultFormat->isEnabled());
    // The one editor outlives this window.
    win.reset();
    // The editor is still loaded after the window is gone.
    EXPECT_TRUE(frmConvertProperites::isLoaded());
}

TEST_F(Converter, FailedItemShowsTheErrorLinkAndSkipsTheTurnOff) {
    // The end sound names a file that does not exist, so no player is made.
    g_Options.Events.sPlayAtEnd = home.file("missing.wav");
    open(2);
    checkEvents(true, true, true);
    // Item 1 fails and item 2 succeeds.
    control.script = {rb::test::ScriptedConvertPort::Fail, rb::test::ScriptedConvertPort::Succeed};
    bool countdown = false;
    auto watcher = onCountdownWindow([&](frmTurnOff* w) {
        countdown = true;
        w->cmdCancel_Click();
    });
    win->cmdStart_Click();
    waitForIdle();
    // A run with a failed item skips the turn-off countdown, yet the destination folder is still
    // opened.
    EXPECT_FALSE(countdown);
    EXPECT_TRUE(win->lblError->isVisibleTo(win.get()));
    EXPECT_EQ(prompt->asked.size(), 1); // the error box
    EXPECT_FALSE(logTexts(win->txtLog).contains(" - Done."));
    EXPECT_EQ(opened.files, QStringList{home.file("out/")});
    EXPECT_EQ(win->endSoundPlayer(), nullptr);
    EXPECT_EQ(power->powerOffs, 0);

    QTest::mouseClick(win->lblError, Qt::LeftButton);
    // The error link opens the last error file, which holds the codec message.
    EXPECT_EQ(opened.files.last(), BatchRun::LastErrorFile());
    EXPECT_TRUE(ReadTextFile(BatchRun::LastErrorFile()).startsWith("Error opening the codec"));

    // A new run hides the link again.
    control.script = {rb::test::ScriptedConvertPort::Succeed, rb::test::ScriptedConvertPort::Succeed};
    checkEvents(false, false, false);
    // Item 2's output from the first run is still there, so this Yes answers its overwrite
    // question. Item 1 failed and left no output.
    prompt->push(PromptAnswer::Yes); // overwrite the second item's file
    win->cmdStart_Click();
    // The link is hidden as soon as the next run starts, not only when it ends.
    EXPECT_TRUE(win->lblError->isHidden());
    waitForIdle();
    EXPECT_EQ(prompt->asked.size(), 2);
    EXPECT_TRUE(win->lblError->isHidden());
}

TEST_F(Converter, AnotherWindowsRunDoesNotHideThisRunsFailure) {
    open(2);
    checkEvents(false, false, true);
    // The first item fails; the second is still converting when another window's run starts
    // and ends well.
    control.script = {rb::test::ScriptedConvertPort::Fail, rb::test::ScriptedConvertPort::Hang};
    bool countdown = false;
    auto watcher = onCountdownWindow([&](frmTurnOff* w) {
        countdown = true;
        w->cmdCancel_Click();
    });
    win->cmdStart_Click();
    // Waits until both outcomes have been taken: item 1 has failed and item 2 is hanging in Start.
    while (!control.script.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(win->run().hadError());

    rb::test::ScriptedConvertPort otherControl;
    rb::test::ScriptedItems otherItems;
    otherItems.add(QStringLiteral("/media/other.mp4"));
    QDir().mkpath(home.file("other"));
    {
        g_frmVideoConverter other(otherControl, otherItems);
        otherControl.run = &other.run();
        other.txtToPath->setEditText(home.file("other/"));
        other.cmdStart_Click();
        while (other.isRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The other window's good run has no error of its own.
        EXPECT_FALSE(other.run().hadError());
    }

    // The second item ends; the run that failed does not turn the computer off.
    win->run().onDone();
    waitForIdle();
    EXPECT_TRUE(win->run().hadError());
    // The run keeps its own error state, and the other window's run does not clear it.
    EXPECT_EQ(win->run().failedCount(), 1);
    EXPECT_FALSE(countdown);
    EXPECT_EQ(power->powerOffs, 0);
}

namespace {
// Another program puts a file under the item's name while the item converts.
class RacedPort : public rb::test::ScriptedConvertPort {
public:
    // Each SetReplaceExisting value the window passes to the port.
    QList<bool> replaces;
    bool taken = false;
    void SetReplaceExisting(bool replace) override { replaces << replace; }
    // Reports true only after Start has written the file.
    bool DestinationTaken() const override { return taken; }
    // Writes someone else's file at the destination, then posts onDone as a queued call, so the
    // item ends after Start has returned.
    void Start() override {
        WriteTextFile("theirs", DestinationFile());
        taken = true;
        QMetaObject::invokeMethod(
            run, [this] { run->onDone(); }, Qt::QueuedConnection);
    }
};
} // namespace

TEST_F(Converter, AFileThatAppearsMeanwhileIsNotReplacedUnasked) {
    items.add(QStringLiteral("/media/clip1.mp4"));
    // raced is a local of the test body and is destroyed before the fixture's window, hence the
    // reset at the end.
    RacedPort raced;
    win = std::make_unique<g_frmVideoConverter>(raced, items);
    raced.run = &win->run();
    win->txtToPath->setEditText(home.file("out/"));
    prompt->push(PromptAnswer::No);
    win->cmdStart_Click();
    waitForIdle();
    const QString out = raced.DestinationFile();
    // The window told the port not to replace an existing file, then asked about the file that
    // appeared.
    EXPECT_EQ(raced.replaces, QList<bool>{false});
    EXPECT_EQ(prompt->asked, QStringList{OverwriteQuestion(out)});
    // Answering No keeps the other program's file, and the item still ends as "Done.".
    EXPECT_EQ(ReadTextFile(out), "theirs");
    EXPECT_EQ(items.shown[1].last(), "Done.");
    win.reset(); // before the control it drives
}

TEST_F(Converter, CountdownAfterTheRunCanBeCancelled) {
    const QString sound = home.file("end.wav");
    // A 0.2 s sound clip to be played at the end of the run.
    ASSERT_TRUE(rb::test::MakeClip(sound, 0.2, false, true));
    g_Options.Events.sPlayAtEnd = sound;
    open(1);
    checkEvents(true, true, true);
    QStringList shown;
    bool wasOnTop = false;
    auto watcher = onCountdownWindow([&](frmTurnOff* w) {
        shown << w->windowTitle() << w->lblSecToShutDown->text();
        // One tick moves the countdown from 30 to 29 without waiting a second.
        w->countdown().tick();
        shown << w->lblSecToShutDown->text() << w->lblStatus->text() << w->lblSeconds->text()
              << w->lblApplInfo->text();
        wasOnTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Cancel ends the countdown; the sound and the folder were already handled before it
        // showed.
        QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    });
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(shown, (QStringList{"Turn Off Computer", "30", "29", "Computer will shutdown in", "Seconds", "Reelbatch 1.0"}));
    EXPECT_TRUE(wasOnTop);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Sound and folder came first; the computer and the program stay on.
    ASSERT_NE(win->endSoundPlayer(), nullptr);
    EXPECT_EQ(win->endSoundPlayer()->source().toLocalFile(), sound);
    EXPECT_EQ(opened.files, QStringList{home.file("out/")});
    // A pass of events, so a queued power-off or close request would be counted before the checks
    // below.
    QCoreApplication::processEvents();
    EXPECT_EQ(power->powerOffs, 0);
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(Converter, ShutdownNowAsksOnceAndEndsTheProgramEvenWhenRefused) {
    power->accept = false;
    open(1);
    checkEvents(false, false, true);
    QString shownAfter;
    auto watcher = onCountdownWindow([&](frmTurnOff* w) {
        // The first click turns off at once: the label jumps to 0 and PowerOff is tried, and it is
        // refused here.
        QTest::mouseClick(w->cmdTurnOffNow, Qt::LeftButton);
        shownAfter = w->lblSecToShutDown->text();
        // A second click does not try again, so powerOffs stays 1.
        QTest::mouseClick(w->cmdTurnOffNow, Qt::LeftButton);
    });
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(shownAfter, "0");
    EXPECT_EQ(power->powerOffs, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The close request arrives through the event loop, so it is counted only after this pass.
    QCoreApplication::processEvents();
    EXPECT_EQ(closeRequests, 1);
}

TEST(TurnOffWindow, CountsDownToTheShutdown) {
    auto power = std::make_shared<FakePower>();
    SetPowerControl(power);
    frmTurnOff w;
    int closeRequests = 0;
    QObject::connect(&w, &frmTurnOff::closeApplicationRequested, [&] { ++closeRequests; });
    w.show();
    // Counts down from 2. Each tick takes one second off the label, and reaching 0 calls PowerOff,
    // hides the window and asks to close the program.
    w.StartShutDown(2);
    EXPECT_EQ(w.lblSecToShutDown->text(), "2");
    w.countdown().tick();
    EXPECT_EQ(w.lblSecToShutDown->text(), "1");
    EXPECT_EQ(power->powerOffs, 0);
    w.countdown().tick();
    EXPECT_EQ(w.lblSecToShutDown->text(), "0");
    EXPECT_EQ(power->powerOffs, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closeRequests, 1);
    // frmTurnOff is not a fixture test, so it puts the global power control back itself.
    SetPowerControl(nullptr);
}

TEST_F(Converter, AbortIsNoError) {
    // The window as the main window builds it: its own real control, on a real clip.
    const QString clip = home.file("long.avi");
    // A 60 s clip gives the run enough progress events to abort during one.
    ASSERT_TRUE(rb::test::MakeClip(clip, 60, true, true, {"-c:v", "mpeg4", "-c:a", "mp2"}));
    items.add(clip);
    realPort = std::make_unique<cVideoPort>();
    cVideoPort* real = realPort.get();
    win = std::make_unique<g_frmVideoConverter>(*realPort, items);
    // Connects the real port to the window's run machine; the window alone does not do it.
    real->attach(win->run());
    win->txtToPath->setEditText(home.file("out/"));
    win->show();
    bool clicked = false;
    // Clicks Abort once, on the first progress strictly between 0 and 100 %, with the Yes answer
    // queued first. The clicked flag stops later progress from clicking again.
    QObject::connect(&real->control(), &cVideo::ConvertProgress, win.get(), [&](int percent) {
        if (percent == 0 || percent == 100 || clicked) return;
        clicked = true;
        prompt->push(PromptAnswer::Yes);
        QTest::mouseClick(win->cmdAbort, Qt::LeftButton);
    });
    QTest::mouseClick(win->cmdStart, Qt::LeftButton);
    waitForIdle();
    ASSERT_TRUE(clicked);
    // The only question is the abort question; an aborted run shows no error box.
    EXPECT_EQ(prompt->asked, QStringList{"Abort operation?" + QString(33, ' ')}); // no error box
    EXPECT_TRUE(win->lblError->isHidden());
    EXPECT_EQ(win->lblProgressCurrent->text(), "Aborted");
    EXPECT_EQ(items.shown[1].last(), "Aborted.");
    const QStringList log = logTexts(win->txtLog);
    EXPECT_TRUE(log.contains("Aborted"));
    EXPECT_FALSE(log.contains("Cannot convert to selected format. Change the codec/rate/resolution etc.."));
    EXPECT_FALSE(win->run().hadError());
    // Hidden files are listed too, so a leftover partial output of any kind would fail this.
    EXPECT_TRUE(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Converter, TheAbortQuestionGoesWhenTheRunEndsFirst) {
    // The real message box: the run's last item finishes while "Abort operation?" waits.
    SetPromptService(std::make_shared<MessageBoxPrompt>());
    open(1);
    control.script = {rb::test::ScriptedConvertPort::Succeed};
    win->show();
    // Finds a visible message box among the top-level widgets, or returns null.
    auto openBox = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    QString asked;
    QTimer look;
    look.setInterval(0);
    // Keeps the text of the first visible box it sees, polled on every idle pass of the event
    // loop.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QMessageBox* box = openBox(); box && asked.isEmpty()) asked = box->text();
    });
    look.start();
    // Once the run is over, a box still open is a fault; it is answered so the test goes on.
    bool leftOpen = false;
    // When the run's finished signal arrives, a zero-delay shot checks whether a box is still open
    // and answers No to it, so the test can go on and report that box.
    QObject::connect(&win->run(), &run::RunMachine::finished, win.get(), [&] {
        QTimer::singleShot(0, [&] {
            if (QMessageBox* box = openBox()) {
                leftOpen = true;
                box->button(QMessageBox::No)->click();
            }
        });
    });
    win->cmdStart_Click();
    ASSERT_TRUE(win->isRunning());
    QTest::mouseClick(win->cmdAbort, Qt::LeftButton); // returns once the box has gone
    waitForIdle();
    look.stop();
    EXPECT_EQ(asked, "Abort operation?" + QString(33, ' '));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(openBox(), nullptr);
    // The run ended by itself: nothing was aborted.
    EXPECT_EQ(control.aborts, 0);
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_EQ(win->lblProgressCurrent->text(), "Ready");
    EXPECT_TRUE(win->cmdStart->isEnabled());
}

TEST_F(Converter, AbortAnswersWhileASourceOnAHungDriveOpens) {
    // The second source is on a drive whose server went away: its opening waits in the kernel.
    // The window goes on answering, and its Abort ends the run.
    test::HungMount drive(home.file("hung"));
    // The test is skipped, with the reason, when the hung mount cannot be set up here.
    if (!drive.ok()) GTEST_SKIP() << drive.why().toStdString();
    const QString clip = home.file("one.mp4");
    ASSERT_TRUE(rb::test::MakeClip(clip, 1));
    items.add(clip);
    // The second source lies under the hung mount, so opening it blocks.
    items.add(drive.file("two.avi"));
    realPort = std::make_unique<cVideoPort>();
    win = std::make_unique<g_frmVideoConverter>(*realPort, items);
    realPort->attach(win->run());
    win->txtToPath->setEditText(home.file("out/"));
    win->show();
    int repaintsWhileStuck = 0;
    bool clicked = false;
    QTimer ticker;
    ticker.setInterval(5);
    // Every 5 ms, once something waits on the drive, the label is repainted. Three repaints while
    // stuck show that the window's own thread still runs, and only then is Abort clicked with Yes
    // queued.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (clicked || drive.waiting() == 0) return;
        win->lblTimeLeft->repaint(); // painted by the window's own thread
        if (++repaintsWhileStuck < 3) return;
        clicked = true;
        prompt->push(PromptAnswer::Yes);
        QTest::mouseClick(win->cmdAbort, Qt::LeftButton);
    });
    ticker.start();
    QTest::mouseClick(win->cmdStart, Qt::LeftButton);
    waitForIdle();
    ticker.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(prompt->asked, QStringList{"Abort operation?" + QString(33, ' ')});
    EXPECT_EQ(win->lblProgressCurrent->text(), "Aborted");
    EXPECT_TRUE(win->cmdStart->isEnabled() && win->cmdExit->isEnabled());
    // The first item finished before the stuck one; only the second was aborted.
    EXPECT_EQ(items.shown[1].last(), "Done.");
    EXPECT_EQ(items.shown[2].last(), "Aborted.");
    // Only the first item's output exists; the chosen scenario renamed one.mp4 to one.avi.
    EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"one.avi"});
    // The window goes before the drive is released.
    win.reset();
    drive.release();
}

#include "ConverterWindowTest.moc"
