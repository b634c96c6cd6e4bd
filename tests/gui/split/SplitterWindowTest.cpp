/*
 * Runs the video splitter window end to end in a temporary home. Desktop notices are ignored,
 * FakePower counts shutdown requests, and a ScriptedConvertPort records the sources it opens and
 * can be given a length or a list of sources it refuses. Two items are queued, and the row
 * callback chooses which one a run splits. Each test starts a split with cmdStart_Click and pumps
 * events until the window stops running. It then checks the progress labels, the written files,
 * the log and that the buttons are back in their idle state.
 */
#include "core/convert/PowerControl.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "core/split/SplitRun.h"
#include "gui/convert/frmTurnOff.h"
#include "gui/split/g_frmVideoSplitter.h"
#include "gui/widgets/DesktopNotifier.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {

// Swallows every notification so runs stay silent.
class Notices : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// CanPowerOff answers true so the turn-off path can be reached. PowerOff only counts its calls,
// and InhibitSleep hands back a non-null token that owns an int.
class FakePower : public PowerControl {
public:
    int powerOffs = 0;
    bool CanPowerOff(QString*) override { return true; }
    bool PowerOff(QString*) override {
        ++powerOffs;
        return true;
    }
    std::shared_ptr<void> InhibitSleep(const QString&) override { return std::make_shared<int>(0); }
};

struct Splitter : ::testing::Test {
    rb::test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    rb::test::ScriptedConvertPort control;
    rb::test::ScriptedItems items;
    // Read by the window's callback at each start: row 1 picks first.mp4 and row 2 picks
    // second.mp4.
    int row = 1;
    std::unique_ptr<g_frmVideoSplitter> win;

    void SetUp() override {
        ASSERT_TRUE(PrepareDataFolders());
        EnsureSettingsRoot();
        // Options are reset before the window is built and again after it is gone, so no test
        // inherits another's settings.
        g_Options = AppOptions{};
        SetPromptService(prompt);
        SetPowerControl(power);
        SetNotifier(std::make_shared<Notices>());
        items.add("/media/first.mp4");
        items.add("/media/second.mp4");
        win = std::make_unique<g_frmVideoSplitter>(control, items, [this] { return row; });
        // Points the port at the window's own run.
        control.run = &win->run();
        // Opening the folder, playing a sound and turning off are disabled so a finished run has
        // no side effects; one test turns the last back on.
        win->chkOpenDestinationFolder->setChecked(false);
        win->chkPlaySound->setChecked(false);
        win->chkTurnOffComputer->setChecked(false);
    }
    void TearDown() override {
        win.reset();
        SetPowerControl(nullptr);
        SetNotifier(nullptr);
        SetPromptService(nullptr);
        g_Options = AppOptions{};
    }
    // WaitForMoreEvents blocks until an event arrives instead of spinning; the final call flushes
    // events posted as the run ended.
    void waitForIdle() {
        while (win->isRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    void expectIdle() {
        EXPECT_TRUE(win->cmdStart->isEnabled());
        EXPECT_TRUE(win->cmdExit->isEnabled());
        EXPECT_FALSE(win->cmdAbort->isEnabled());
    }
    QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(Splitter, OpensReady) {
    EXPECT_TRUE(win->ptnSplitByParts->isChecked());
    EXPECT_EQ(win->txtSplitParts->text(), "6");
    EXPECT_EQ(win->txtSplitSecs->text(), "60");
    EXPECT_EQ(win->txtSplitParts->alignment(), Qt::AlignCenter);
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (0/0)");
    EXPECT_EQ(win->lblTitle->text(), "Video Splitter");
    expectIdle();
    // Letters do not reach the number boxes.
    win->txtSplitParts->clear();
    // The number box filters keys, so "1a2" leaves "12".
    QTest::keyClicks(win->txtSplitParts, "1a2");
    EXPECT_EQ(win->txtSplitParts->text(), "12");
}

TEST_F(Splitter, SplitsTwiceWithChangedInputs) {
    win->txtToPath->setEditText(home.file("one"));
    win->txtSplitParts->setText("8");
    // The target folder is missing, and the Yes answer lets the run create it.
    prompt->push(PromptAnswer::Yes); // create the folder
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (8/8)");
    EXPECT_EQ(filesIn(home.file("one")).size(), 8);
    EXPECT_EQ(control.opened, QStringList{"/media/first.mp4"});
    EXPECT_EQ(win->lblProgressCurrent->text(), "Ready");
    expectIdle();

    // Another folder, the other mode, another row.
    row = 2;
    // 150 seconds cut by 60-second pieces gives three parts (60, 60 and 30), named 1.AVI to 3.AVI.
    control.seconds = 150;
    QDir().mkpath(home.file("two"));
    win->txtToPath->setEditText(home.file("two"));
    win->ptnSplitBySecs->setChecked(true);
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (3/3)");
    EXPECT_EQ(filesIn(home.file("two")), (QStringList{"1.AVI", "2.AVI", "3.AVI"}));
    // The log ends with the parts made, in their order, after the run's own last line.
    const QStringList log = win->txtLog->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(log.size(), 4);
    EXPECT_TRUE(log[log.size() - 4].endsWith(": - Done.")) << log[log.size() - 4].toStdString();
    for (int part = 1; part <= 3; ++part)
        EXPECT_TRUE(log[log.size() - 4 + part].endsWith(
            QStringLiteral(": - Written: %1/%2.AVI").arg(home.file("two")).arg(part)))
            << log[log.size() - 4 + part].toStdString();
    EXPECT_EQ(control.opened.last(), "/media/second.mp4");
    // The second run leaves the first folder's eight parts alone.
    EXPECT_EQ(filesIn(home.file("one")).size(), 8);
    expectIdle();
}

TEST_F(Splitter, BadNumbersAndUnreadableSourcesLeaveItIdle) {
    QDir().mkpath(home.file("out"));
    win->txtToPath->setEditText(home.file("out"));
    // Zero parts, an empty box and 1000 parts are all refused with the same message, ending in
    // seven spaces, before anything starts.
    for (const QString& number : {QString("0"), QString(), QString("1000")}) {
        win->txtSplitParts->setText(number);
        prompt->asked.clear();
        win->cmdStart_Click();
        waitForIdle();
        EXPECT_EQ(prompt->asked, QStringList{"Source file length is to small." + QString(7, ' ')});
        expectIdle();
    }
    win->txtSplitParts->setText("6");
    // A source the port will not open stops the run with an error, and no part is written.
    control.unopenable = QStringList{"/media/first.mp4"};
    prompt->asked.clear();
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(prompt->asked, QStringList{"Error opening the source file."});
    expectIdle();
    EXPECT_TRUE(filesIn(home.file("out")).isEmpty());
}

TEST_F(Splitter, TurnOffCountdownFollowsASplitWithoutFailure) {
    QDir().mkpath(home.file("out"));
    win->txtToPath->setEditText(home.file("out"));
    win->chkTurnOffComputer->setChecked(true);
    QString shownSeconds;
    QTimer poll;
    poll.setInterval(0);
    // A zero-interval timer keeps polling until the turn-off countdown window becomes modal; it
    // then reads the seconds shown and cancels.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<frmTurnOff*>(QApplication::activeModalWidget())) {
            poll.stop();
            shownSeconds = w->lblSecToShutDown->text();
            QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
        }
    });
    poll.start();
    win->cmdStart_Click();
    waitForIdle();
    EXPECT_EQ(shownSeconds, "30");
    // Cancelling the countdown means PowerOff is never called, while the split itself still wrote
    // all six parts.
    EXPECT_EQ(power->powerOffs, 0);
    EXPECT_EQ(filesIn(home.file("out")).size(), 6);
}
