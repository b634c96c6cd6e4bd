// The joiner window on real clips with its real conversion control, and with a scripted one
// where a run must hang to be aborted.
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/join/JoinRun.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/join/g_frmVideoJoiner.h"
#include "gui/widgets/DesktopNotifier.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

// Lets gtest print a QString as quoted text in failure messages instead of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Power control for the tests: it reports that it cannot power off, every power-off attempt
// returns false, and sleep inhibition hands back a null handle.
class NoPower : public PowerControl {
public:
    bool CanPowerOff(QString*) override { return false; }
    bool PowerOff(QString*) override { return false; }
    std::shared_ptr<void> InhibitSleep(const QString&) override { return nullptr; }
};

// Notifier whose Notify does nothing, so finished runs show no desktop notices during the tests.
class Quiet : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// Builds one letter for each bold stage label, always in the order B (bridging), J (joining), C
// (converting); for example, only lblJoining bold gives "J", and no bold label gives "".
QString boldStage(const g_frmVideoJoiner& w) {
    QString s;
    if (w.lblBridge->font().bold()) s += "B";
    if (w.lblJoining->font().bold()) s += "J";
    if (w.lblConverting->font().bold()) s += "C";
    return s;
}

// Each test gets a temporary home, a prompt that records its questions and answers from a queue,
// an item list, and a window over either the real cVideoPort (openReal) or the scripted port.
struct Joiner : ::testing::Test {
    rb::test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    rb::test::ScriptedItems items;
    std::unique_ptr<cVideoPort> realPort;
    rb::test::ScriptedConvertPort scripted;
    std::unique_ptr<g_frmVideoJoiner> win;

    // Data folders and the settings root are prepared before the options are reset; the prompt,
    // power and notifier services are then replaced with the quiet test ones.
    void SetUp() override {
        ASSERT_TRUE(PrepareDataFolders());
        EnsureSettingsRoot();
        g_Options = AppOptions{};
        SetPromptService(prompt);
        SetPowerControl(std::make_shared<NoPower>());
        SetNotifier(std::make_shared<Quiet>());
    }
    // The window is built on *realPort, so it is destroyed first; the services are removed last,
    // after nothing can call them.
    void TearDown() override {
        win.reset();
        realPort.reset();
        SetNotifier(nullptr);
        SetPowerControl(nullptr);
        SetPromptService(nullptr);
    }
    // The port has to exist before the window that is built on it, and attach needs win->run(), so
    // the three steps must stay in this order.
    void openReal() {
        realPort = std::make_unique<cVideoPort>();
        win = std::make_unique<g_frmVideoJoiner>(*realPort, items);
        realPort->attach(win->run());
    }
    // Sleeps in the event loop until the run stops, then handles once more the events posted as it
    // ended.
    void waitForIdle() {
        while (win->isRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    // Makes a clip of the given length under home/in with extra ffmpeg arguments; a failed make is
    // only an EXPECT, and the path is returned anyway.
    QString clip(const QString& name, double seconds, const QStringList& args) {
        const QString path = home.file("in/" + name);
        QDir().mkpath(home.file("in"));
        EXPECT_TRUE(rb::test::MakeClip(path, seconds, true, true, args));
        return path;
    }
};

} // namespace

TEST_F(Joiner, OpensWithTheBridgeScenarioAndTheDefaultPattern) {
    items.add("/m/a.mp4");
    items.add("/m/b.mp4");
    openReal();
    EXPECT_EQ(win->lblTitle->text(), "Video Joiner");
    EXPECT_EQ(win->cmdStart->text(), "Join");
    EXPECT_EQ(win->cboBridges->currentText(), "Joining Bridge");
    EXPECT_FALSE(win->cboBridges->isEnabled());
    EXPECT_EQ(win->cboBridges->count(), ListScens().size());
    EXPECT_EQ(win->txtJoinedFileName->text(), "Joined_File-[date]-[time].[dest_extension]");
    EXPECT_EQ(boldStage(*win), "B");
    EXPECT_EQ(win->lblBridge->text(), "Bridging");
    EXPECT_EQ(win->lblJoining->text(), "Joining");
    EXPECT_EQ(win->lblConverting->text(), "Converting");

    // SelectCbo: the first entry holding the text, else the second entry.
    QComboBox c;
    c.addItems({"one", "two Bridge", "three Bridge"});
    g_frmVideoJoiner::SelectCbo(&c, "Bridge");
    EXPECT_EQ(c.currentIndex(), 1);
    // The match ignores case: "bridge" still finds "two Bridge" at index 1.
    g_frmVideoJoiner::SelectCbo(&c, "bridge");
    EXPECT_EQ(c.currentIndex(), 1);
    c.setCurrentIndex(2);
    // No entry holds "nowhere", so the choice falls back to index 1 even though index 2 was
    // current.
    g_frmVideoJoiner::SelectCbo(&c, "nowhere");
    EXPECT_EQ(c.currentIndex(), 1);
}

// The three clips differ in frame size, rate, sample rate and container, and last 2 + 3 + 1.5 =
// 6.5 seconds in all, which the probes below check.
TEST_F(Joiner, JoinsClipsOfDifferentKindsTwiceAndCleansOnlyItsOwnFiles) {
    items.add(clip("a.mp4", 2.0, {"-s", "320x240", "-r", "25", "-ar", "44100"}));
    items.add(
        clip("b.avi", 3.0, {"-s", "640x360", "-r", "30", "-ar", "48000", "-c:v", "mpeg4", "-c:a", "mp3"}));
    items.add(clip("c.mkv", 1.5, {"-s", "176x144", "-r", "15", "-ar", "22050"}));
    openReal();

    struct RunCase {
        QString folder, scenario, ext;
    };
    const RunCase runs[] = {{home.file("out/"), "Video MP4 - Phones and Tablets", "mp4"},
                            {home.file("second/"), "Video AVI - Audio Video Interleave (DIVX)", "avi"}};
    QString lastWork;
    for (const RunCase& rc : runs) {
        // A file of the user's own in the run's tmp folder checks that cleanup removes only the
        // run's files.
        QDir().mkpath(rc.folder + "tmp");
        WriteTextFile("mine", rc.folder + "tmp/notes.txt"); // the user's own file
        win->txtToPath->setEditText(rc.folder);
        win->cboScens->setCurrentIndex(win->cboScens->findText(rc.scenario));
        // The second run is asked to read the items as parts of one recording: they are not
        // (three kinds of file), so each is joined as an item of its own, and the log says why.
        const bool asOne = &rc != runs;
        win->chkAsOne->setChecked(asOne);
        QStringList stagesSeen;
        // Records the bold stage each time the label moves to a stage, dropping repeats, so a
        // proper run yields exactly B, J, C.
        const auto c = QObject::connect(&win->run(), &JoinRun::currentLabel, [&](const QString& label) {
            const QString b = boldStage(*win);
            if (label.startsWith("Bridging - ") || label.startsWith("Joining - ") ||
                label.startsWith("Finishing"))
                if (stagesSeen.isEmpty() || stagesSeen.last() != b) stagesSeen << b;
        });
        win->cmdStart->click();
        // Start returns while the run is still going; Exit stays disabled until it ends.
        ASSERT_TRUE(win->isRunning());
        EXPECT_FALSE(win->cmdExit->isEnabled());
        waitForIdle();
        QObject::disconnect(c);
        EXPECT_EQ(stagesSeen, (QStringList{"B", "J", "C"}));
        EXPECT_EQ(boldStage(*win), "") << "the end of the run leaves no stage bold";
        EXPECT_EQ(win->run().end(), run::RunEnd::Completed) << win->txtLog->toPlainText().toStdString();
        EXPECT_TRUE(win->cmdStart->isEnabled() && win->cmdExit->isEnabled());

        const QStringList made = QDir(rc.folder).entryList({"joined_file-*." + rc.ext}, QDir::Files);
        ASSERT_EQ(made.size(), 1) << QDir(rc.folder).entryList().join(",").toStdString()
                                  << win->txtLog->toPlainText().toStdString();
        const QString joined = rc.folder + made[0];
        // The date in the default name is three numbers, whatever the locale writes in its
        // short date.
        EXPECT_TRUE(QRegularExpression("^joined_file-\\d+-\\d+-\\d+-\\d\\d-\\d\\d-\\d\\d\\." + rc.ext + "$")
                        .match(made[0])
                        .hasMatch())
            << made[0].toStdString();
        // The joined file closes the log; the bridges and the joined temporary file are not named.
        const QStringList log = win->txtLog->toPlainText().split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(log.size(), 2);
        EXPECT_TRUE(log[log.size() - 2].endsWith(": - Done.")) << log[log.size() - 2].toStdString();
        EXPECT_TRUE(log.last().endsWith(": - Written: " + joined)) << log.last().toStdString();
        // One joined file for each run so far: the log goes on from one run to the next.
        EXPECT_EQ(log.filter(" - Written: ").size(), &rc - runs + 1) << log.join("\n").toStdString();
        // 6.5 is the sum of the three clip lengths; the audio stream is checked separately so
        // sound cannot stop early.
        EXPECT_NEAR(rb::test::Probe(joined, "format=duration").toDouble(), 6.5, 0.5);
        EXPECT_NEAR(rb::test::Probe(joined, "stream=duration", "a:0").toDouble(), 6.5, 0.5)
            << "the sound runs to the end";
        // The run's working files stay, to be looked into, until the next run starts.
        const QString work = win->run().workFolder();
        EXPECT_TRUE(work.startsWith(rc.folder + "tmp/run-")) << work.toStdString();
        EXPECT_TRUE(QFileInfo::exists(work + "TempJoinedFile.mpeg"));
        EXPECT_TRUE(QFileInfo::exists(work + "2-b.avi.mpeg"));
        // The bridge file made for b.avi holds " as-one=1 " exactly when the as-one box was
        // checked.
        EXPECT_EQ(ReadTextFile(work + "2-b.avi.mpeg").contains(" as-one=1 "), asOne);
        EXPECT_EQ(log.filter("Joined as an item of its own: b.avi does not continue the recording of a.mp4 "
                             "(it is another kind of file).")
                      .size(),
                  asOne ? 1 : 0)
            << log.join("\n").toStdString();
        // From the second run on, the previous run's work folder must already be gone.
        if (!lastWork.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(lastWork)) << "the last run's go as the next one starts";
        }
        lastWork = work;
    }
    // Closing removes the last run's files; the user's files stay.
    win->close();
    // After closing, each tmp folder holds only the user's notes.txt.
    for (const RunCase& rc : runs)
        EXPECT_EQ(QDir(rc.folder + "tmp").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"notes.txt"});
}

// The scripted port hangs on its first open, so the run stays in bridging until it is aborted.
TEST_F(Joiner, AbortWhileBridgingEndsTheRun) {
    items.add("/m/a.mp4");
    items.add("/m/b.mp4");
    win = std::make_unique<g_frmVideoJoiner>(scripted, items);
    scripted.run = &win->run();
    scripted.script = {rb::test::ScriptedConvertPort::Hang};
    win->txtToPath->setEditText(home.file("out/"));
    QDir().mkpath(home.file("out"));
    win->cmdStart->click();
    // Waits until the port has been asked to open a file, then handles pending events so the
    // progress label shows the current item.
    while (scripted.opened.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    EXPECT_EQ(win->lblProgressCurrent->text(), "Bridging - a.mp4");
    // The queued Yes answers the abort confirmation that the Abort button asks.
    prompt->push(PromptAnswer::Yes); // "Abort operation?"
    win->cmdAbort->click();
    waitForIdle();
    EXPECT_EQ(win->run().end(), run::RunEnd::Aborted);
    // Only the first item was ever opened; the run never reached the second one.
    EXPECT_EQ(scripted.opened, QStringList{"/m/a.mp4"});
    EXPECT_TRUE(win->cmdStart->isEnabled() && win->cmdExit->isEnabled());
    EXPECT_FALSE(win->cmdAbort->isEnabled());
    // No joined temporary file exists, because the run never got past bridging.
    EXPECT_FALSE(QFileInfo::exists(win->run().workFolder() + "TempJoinedFile.mpeg"));
}

// With a single item, Start refuses to begin a run and names the list set by setListName.
TEST_F(Joiner, OneItemIsNothingToJoin) {
    items.add("/m/a.mp4");
    win = std::make_unique<g_frmVideoJoiner>(scripted, items);
    scripted.run = &win->run();
    win->setListName("New Items List 1");
    win->cmdStart->click();
    EXPECT_FALSE(win->isRunning());
    ASSERT_FALSE(prompt->asked.isEmpty());
    // The message is compared exactly, including its line breaks and trailing spaces.
    EXPECT_EQ(
        prompt->asked.last(),
        "Nothing to join.\r\n\r\nAdd more then one file to the 'New Items List 1' items list.             ");
}
