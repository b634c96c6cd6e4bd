// The audio CD burner window on real clips: the real conversion control makes the tracks and
// the image drive writes them, so everything up to the drive is what a user gets.
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/PowerControl.h"
#include "core/convert/cVideoPort.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/LinkLabel.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <future>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {

// A notifier that drops every notice, so nothing reaches the desktop while the tests run.
class Notices : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// A CD writer whose scan and disc are slow: each waits for the test to let it go.
class SlowWriter : public media::burn::BurnDrive {
public:
    // The drive keeps the test's future; State() blocks on it, so the test decides when the disc
    // has been read.
    explicit SlowWriter(std::shared_future<void> disc) : m_disc(std::move(disc)) {}
    std::string Name() const override { return "HL-DT-ST DVDRAM GH24NSD1 /dev/sr0"; }
    // The test expects "706 KB/s (4x)" and "1411 KB/s (8x)" for these; an audio CD's 1x is 176.4
    // KB/s, so 706 / 176.4 ≈ 4 and 1411 / 176.4 ≈ 8.
    std::vector<int> Speeds() override { return {706, 1411}; }
    // At 75 sectors a second, 359849 sectors are about 4798 s, just under 80 minutes, which the
    // window shows as "80 Min".
    std::int64_t DiscSectors() override { return 359849; }
    std::int64_t FreeSectors() override { return 359849; }
    // Blocks until the test sets its promise. After that it returns an empty text, and the test
    // then expects the ready state.
    std::string State() override {
        m_disc.wait();
        return std::string();
    }
    bool OpenTray() override { return true; }
    bool CloseTray() override { return true; }
    std::string BrowseFolder() override { return std::string(); }
    // Writes nothing and reports failure; the test that uses this drive only checks that no run
    // starts while the disc is read.
    bool Burn(const std::vector<media::burn::BurnTrack>&, int, media::burn::BurnSink&,
              const std::atomic<bool>&) override {
        return false;
    }

private:
    // A shared_future, so the scan lambda and this drive can each wait on their own copy of the
    // same promise.
    std::shared_future<void> m_disc;
};

// Power control that says power-off is possible and that it succeeds, without doing anything.
class FakePower : public PowerControl {
public:
    bool CanPowerOff(QString*) override { return true; }
    bool PowerOff(QString*) override { return true; }
    // Hands back a non-null handle standing for the sleep block; dropping it releases nothing.
    std::shared_ptr<void> InhibitSleep(const QString&) override { return std::make_shared<int>(0); }
};

// Each test gets a fresh temporary home, a scripted prompt and a destination folder; the window is
// built by open() or by the test itself.
struct Burner : ::testing::Test {
    rb::test::TempHome home;
    // The scripted prompt records each question in `asked` and answers with what the test pushed
    // beforehand.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    // Points into the list the window owns once open() has run, and stays valid only while `win`
    // lives; tests use it to change the list between runs.
    rb::test::ScriptedItems* items = nullptr;
    std::unique_ptr<g_frmVideoCDBurner> win;
    QString dest;

    // The data folders and settings root come first, then the global options are reset and the
    // services are set, all before any window reads them.
    void SetUp() override {
        ASSERT_TRUE(PrepareDataFolders());
        EnsureSettingsRoot();
        g_Options = AppOptions{};
        SetPromptService(prompt);
        SetPowerControl(std::make_shared<FakePower>());
        SetNotifier(std::make_shared<Notices>());
        // home.file("discs/") keeps the trailing slash, so later paths are built as dest +
        // "tmpcd/".
        dest = home.file("discs/");
        ASSERT_TRUE(QDir().mkpath(dest));
        // The window's temporary folder is in the last destination folder.
        ASSERT_TRUE(bool(PutOnTopOfPathHistory(dest)));
    }
    // The window is destroyed first, before the services and options it was built with are cleared
    // for the next test.
    void TearDown() override {
        win.reset();
        SetPowerControl(nullptr);
        SetNotifier(nullptr);
        SetPromptService(nullptr);
        g_Options = AppOptions{};
    }
    // Builds the window with a real conversion port and a burner given no CD writers, so the image
    // drive is the only drive offered.
    void open(const QStringList& sources) {
        auto list = std::make_unique<rb::test::ScriptedItems>();
        // The raw pointer is taken before the list moves into the window.
        items = list.get();
        for (const QString& s : sources)
            items->add(s);
        auto port = std::make_unique<cVideoPort>();
        cVideoPort* raw = port.get();
        win = std::make_unique<g_frmVideoCDBurner>(
            std::move(port), std::move(list),
            std::make_unique<cAudioBurner>(std::vector<std::unique_ptr<media::burn::BurnDrive>>{}));
        // The port can only be attached after construction, because the window's run exists only
        // then.
        raw->attach(win->run());
        // Sound and power-off are unchecked, so a finished burn neither plays a sound nor asks for
        // power-off.
        win->chkPlaySound->setChecked(false);
        win->chkTurnOffComputer->setChecked(false);
        settle();
    }
    // Until the burner has read the drive picked.
    void settle() {
        // WaitForMoreEvents blocks until an event arrives, so the loop does not spin. The final
        // processEvents() handles what the last change posted.
        while (win->burner().isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    // Makes a clip of `seconds` length with a 96x64 test pattern at 10 fps and a sine tone of
    // `frequency` Hz, as MPEG-4 video with 16-bit PCM audio. EXPECT is used rather than ASSERT
    // because ASSERT needs a void function.
    QString clip(const char* name, double seconds, int frequency) {
        const QString path = home.file(name);
        // For example, 2 gives "2", so the filters read duration=2.
        const QString d = QString::number(seconds);
        EXPECT_TRUE(rb::test::RunFfmpeg(
            {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=" + d, "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(d), "-c:v", "mpeg4", "-c:a",
             "pcm_s16le"},
            path));
        return path;
    }
    void waitForIdle() {
        // Both the conversion run and the burner must be idle; a run can end while the burner
        // still writes.
        while (win->isRunning() || win->burner().isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }
    // Only cue sheets are counted, sorted by name, so each image counts once even though it also
    // has a bin file.
    QStringList images() { return QDir(dest).entryList({"*.cue"}, QDir::Files, QDir::Name); }
};

} // namespace

TEST_F(Burner, OpensOnTheImageDriveReadyToBurn) {
    open({"/media/a.mp4", "/media/b.mp4"});
    EXPECT_EQ(win->lblTitle->text(), "Video To Audio CD Burner");
    EXPECT_EQ(win->windowTitle(), "Burn an Audio CD from Video Files");
    ASSERT_GE(win->cboDrv->count(), 1);
    // The image drive is always the last entry of the list.
    EXPECT_EQ(win->cboDrv->itemText(win->cboDrv->count() - 1), "Disc image (BIN/CUE)");
    // No CD writer here: the image drive is the first entry, and selected.
    EXPECT_EQ(win->cboDrv->currentIndex(), 0);
    EXPECT_EQ(win->cboSpeed->currentText(), "Max.");
    // 65535 is the value the "Max." entry carries.
    EXPECT_EQ(win->cboSpeed->currentData().toInt(), 65535);
    EXPECT_EQ(win->lblState->text(), "OK - Ready to be burn.");
    EXPECT_EQ(win->lblState->palette().color(QPalette::WindowText), QColor(0, 0x80, 0));
    EXPECT_FALSE(win->lblState->font().bold());
    EXPECT_EQ(win->lblDiskCapacity->text(), "80 Min");
    EXPECT_EQ(win->lblDiskSize->text(), "703 MB");
    EXPECT_EQ(win->lblProgressTotal->text(), "Total (0/2)");
    const QStringList log = win->txtLog->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].endsWith(":Ready."));
    EXPECT_TRUE(log.last().endsWith(":2 items to convert."));
    EXPECT_EQ(win->chkOpenDestinationFolder->text(), "Open the CD door");
    EXPECT_TRUE(win->chkOpenDestinationFolder->isHidden());
    EXPECT_TRUE(win->txtToPath->isHidden());
    // The temporary folder sits in the newest folder of the path history, which SetUp made `dest`.
    EXPECT_EQ(win->tempFolder(), dest + "tmpcd/");
    EXPECT_TRUE(QDir(dest + "tmpcd").exists());

    // Each row gives a length and an item count, then the expected label, bar value and boldness.
    // For example, 4500 s is 75 min, and 4830 s is 80.5 min, which shows 80 on the bar but is
    // already too big.
    const struct {
        int seconds, items;
        const char* label;
        int bar;
        bool bold;
    } sizes[] = {
        {4500, 3, "Data Size: 3 files, 75 Min / 80 Min.", 75, false},
        {4800, 20, "Data Size: 20 files, 80 Min / 80 Min.", 80, false},
        // Above 80 minutes, even when they round to 80.
        {4830, 20, "Data is to big (more then 80 min). Please remove some tracks.", 80, true},
        {4860, 21, "Data is to big (more then 80 min). Please remove some tracks.", 81, true},
        {9000, 40, "Data is to big (more then 80 min). Please remove some tracks.", 83, true},
    };
    for (const auto& s : sizes) {
        // Called directly, with no run, to check only the size display.
        win->SetDataSize(s.seconds, s.items);
        EXPECT_EQ(win->lblDataSize->text(), s.label) << s.seconds;
        EXPECT_EQ(win->prgSize->value(), s.bar) << s.seconds;
        EXPECT_EQ(win->lblDataSize->font().bold(), s.bold) << s.seconds;
    }
}

TEST_F(Burner, LooksForDrivesAndReadsTheDiscWithoutHoldingTheWindow) {
    std::promise<void> scanned, spun;
    std::shared_future<void> disc = spun.get_future().share();
    // Two gates: `bus` holds the drive scan and `disc` holds the drive's disc read. The lambda
    // below captures both by value.
    std::shared_future<void> bus = scanned.get_future().share();
    auto list = std::make_unique<rb::test::ScriptedItems>();
    list->add("/media/a.mp4");
    win = std::make_unique<g_frmVideoCDBurner>(
        std::make_unique<cVideoPort>(), std::move(list),
        std::make_unique<cAudioBurner>(cAudioBurner::WriterScan([bus, disc] {
            // The scan blocks here, yet the constructor returns and the window is checked below,
            // so the scan cannot be running on the window's thread.
            bus.wait();
            std::vector<std::unique_ptr<media::burn::BurnDrive>> found;
            found.push_back(std::make_unique<SlowWriter>(disc));
            return found;
        })));
    // The window is up while the buses are searched, with nothing to pick or start yet.
    EXPECT_EQ(win->lblState->text(), "Looking for CD writers...");
    EXPECT_EQ(win->cboDrv->count(), 0);
    EXPECT_FALSE(win->cboDrv->isEnabled());
    EXPECT_FALSE(win->cmdStart->isEnabled());
    // The item count is already logged before any drive is known.
    EXPECT_TRUE(win->txtLog->toPlainText().trimmed().endsWith(":1 items to convert."));

    // Releases the scan, then pumps events until the found drive reaches the list.
    scanned.set_value();
    while (win->cboDrv->count() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(win->cboDrv->itemText(0), "HL-DT-ST DVDRAM GH24NSD1 /dev/sr0");
    EXPECT_EQ(win->cboDrv->itemText(1), "Disc image (BIN/CUE)");
    // The writer's disc spins up: the window says so and still answers.
    EXPECT_EQ(win->lblState->text(), "Reading the disc...");
    EXPECT_FALSE(win->cmdStart->isEnabled());
    // The handler is called directly, going past the disabled button, to show it still starts
    // nothing while the disc is read.
    win->cmdStart_Click();
    EXPECT_FALSE(win->run().isRunning());

    // Releases the disc read; settle() then waits for the burner to stop being busy.
    spun.set_value();
    settle();
    EXPECT_EQ(win->lblState->text(), "OK - Ready to be burn.");
    EXPECT_EQ(win->lblDiskCapacity->text(), "80 Min");
    QStringList speeds;
    for (int i = 0; i < win->cboSpeed->count(); ++i)
        speeds << win->cboSpeed->itemText(i);
    EXPECT_EQ(speeds, (QStringList{"706 KB/s (4x)", "1411 KB/s (8x)", "Max."}));
    EXPECT_TRUE(win->cmdStart->isEnabled());
    EXPECT_TRUE(win->cboDrv->isEnabled());

    // Picking the image drive reads it in turn.
    win->cboDrv->setCurrentIndex(1);
    // The test calls the handler itself after changing the index.
    win->cboDrv_Click();
    settle();
    // The image drive offers a single speed.
    EXPECT_EQ(win->cboSpeed->count(), 1);
    EXPECT_EQ(win->lblDiskSize->text(), "703 MB");
}

TEST_F(Burner, BurnsTwiceWithTheLabelsFollowingTheBurner) {
    open({clip("one.avi", 2, 440), clip("two.avi", 5, 880)});
    // What the window shows at each report of the run, read right after the window took it.
    QStringList labels;
    bool lockedWhileWriting = false;
    auto watch = [&] {
        // The window is the connection's context. Only labels that differ from the one before are
        // kept, so repeated reports collapse.
        QObject::connect(&win->run(), &BurnRun::currentLabel, win.get(), [&](const QString&) {
            const QString shown = win->lblProgressCurrent->text();
            if (labels.isEmpty() || labels.last() != shown) labels << shown;
            // Overwritten at each "Writing track...", so the result reflects the last track
            // written.
            if (shown == "Writing track...")
                lockedWhileWriting = !win->cboDrv->isEnabled() && !win->cboSpeed->isEnabled() &&
                                     !win->cmdOpenCD->isEnabled() && !win->cmdClose->isEnabled() &&
                                     !win->lblOpenDestinationDestinationFolder->isEnabled() &&
                                     !win->cmdAbort->isEnabled() && !win->cmdExit->isEnabled() &&
                                     win->lblProgressTotal->text() == "Burning... please wait.";
        });
    };
    watch();
    // click() rather than the handler, so the button must be enabled for the run to start.
    win->cmdStart->click();
    waitForIdle();
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('\n').toStdString();
    const QStringList burn{"Caching track...",   "Writing track...", "Files: 1/2", "Closing track...",
                           "Caching track...",   "Writing track...", "Files: 2/2", "Closing track...",
                           "Closing session...", "Finished."};
    ASSERT_GE(labels.size(), burn.size());
    // The comparison starts at the first "Caching track...", skipping labels shown before the
    // burn.
    EXPECT_EQ(labels.mid(labels.indexOf("Caching track..."), burn.size()), burn)
        << labels.join(" | ").toStdString();
    EXPECT_TRUE(lockedWhileWriting);
    EXPECT_EQ(win->lblProgressCurrent->text(), "Finished.");
    EXPECT_EQ(win->lblProgressTotal->text(), "Ready.");
    EXPECT_EQ(win->XP_ProgressBar1->value(), win->XP_ProgressBar1->maximum());
    EXPECT_EQ(win->XP_ProgressBarCurrent->value(), 100);
    for (QWidget* w : {static_cast<QWidget*>(win->cmdStart), static_cast<QWidget*>(win->cmdExit),
                       static_cast<QWidget*>(win->cboDrv), static_cast<QWidget*>(win->cmdOpenCD)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(win->cmdAbort->isEnabled());
    ASSERT_EQ(images().size(), 1);
    // chopped(4) drops ".cue". A second is 75 sectors of 2352 bytes, so 4 s and 5 s give (300 +
    // 375) * 2352 = 1,587,600 bytes.
    const QString first = dest + images()[0];
    const QString firstTracks = win->run().trackFolder();
    EXPECT_EQ(QDir(firstTracks).entryList(QDir::Files), (QStringList{"1-one.avi.wav", "2-two.avi.wav"}));
    // 2 s padded to four, then 5 s.
    EXPECT_EQ(QFileInfo(first.chopped(4) + ".bin").size(), (300 + 375) * 2352);

    // Again, with another list: the tracks count from 1 again, the first image stays.
    items->rows.clear();
    items->add(clip("three.avi", 6, 660));
    labels.clear();
    win->cmdStart->click();
    waitForIdle();
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('\n').toStdString();
    EXPECT_EQ(labels.filter("Files: "), QStringList{"Files: 1/1"});
    EXPECT_EQ(win->lblProgressCurrent->text(), "Finished.");
    ASSERT_EQ(images().size(), 2) << images().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(first));
    const QString second = win->burner().lastImagePath();
    EXPECT_NE(second, first);
    // 6 s needs no padding: 6 * 75 = 450 sectors, or 1,058,400 bytes.
    EXPECT_EQ(QFileInfo(second.chopped(4) + ".bin").size(), 450 * 2352);

    // The window keeps the tracks of its last run only; closing takes them, and the folder they
    // leave empty.
    EXPECT_FALSE(QDir(firstTracks).exists());
    EXPECT_EQ(QDir(win->run().trackFolder()).entryList(QDir::Files), QStringList{"1-three.avi.wav"});
    // Only the last run's track folder is left in the temporary folder.
    EXPECT_EQ(QDir(dest + "tmpcd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    win->cmdExit->click();
    EXPECT_FALSE(QDir(dest + "tmpcd").exists());
    EXPECT_EQ(images().size(), 2);
}

TEST_F(Burner, WritesTheImageIntoTheDestinationTypedBeforeStartAndEndsTheLogWithIt) {
    open({clip("one.avi", 2, 440)});
    // The main window's destination box, opened on the newest folder of the history.
    QComboBox mainDest;
    mainDest.setEditable(true);
    mainDest.setEditText(dest);
    // The window follows the box's edit text from now on.
    win->setMainDestination(&mainDest);
    EXPECT_EQ(win->lblToPath->text(), dest);
    EXPECT_FALSE(win->lblToPath->isHidden());

    // A new folder typed while the window is open: shown at once, made at Start.
    const QString typed = home.file("out7");
    mainDest.setEditText(typed);
    // The typed path is shown with a slash added.
    EXPECT_EQ(win->lblToPath->text(), typed + "/");
    // Queued before Start, to answer the question about creating the missing folder.
    prompt->push(PromptAnswer::Yes);
    win->cmdStart->click();
    waitForIdle();
    ASSERT_EQ(prompt->asked.value(0), "The folder " + typed + "/ not exist.\r\nWould you like to create it?");
    const QString cue = win->burner().lastImagePath();
    // absolutePath() has no trailing slash, so it equals the typed text.
    EXPECT_EQ(QFileInfo(cue).absolutePath(), typed);
    EXPECT_TRUE(QFileInfo(cue).isFile());
    EXPECT_TRUE(QFileInfo(ImageBinPath(cue)).isFile());
    // images() looks in `dest`, which got nothing from this burn.
    EXPECT_TRUE(images().isEmpty()) << images().join(' ').toStdString();
    EXPECT_EQ(win->tempFolder(), typed + "/tmpcd/");
    // The folder of the window's opening keeps nothing of the burn.
    EXPECT_FALSE(QDir(dest + "tmpcd").exists());
    // The typed folder becomes the newest entry of the path history, with its slash.
    EXPECT_EQ(ReadPathHistory().value().value(0), typed + "/");

    // "Finished.", then the image's two files, the cue sheet last.
    const QStringList log = win->txtLog->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[log.size() - 3].endsWith(":Finished.")) << log[log.size() - 3].toStdString();
    EXPECT_TRUE(log[log.size() - 2].endsWith(": - Written: " + ImageBinPath(cue)));
    EXPECT_TRUE(log.last().endsWith(": - Written: " + cue)) << log.last().toStdString();
}

TEST_F(Burner, AbortWhileConvertingDeletesItsTracksAndBurnsNothing) {
    open({clip("one.avi", 2, 440), clip("two.avi", 3, 880)});
    // A file of the user's own in the temporary folder; the abort must delete only the run's
    // tracks.
    QFile mine(dest + "tmpcd/mine.txt");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // The abort comes when the second item opens, so the first track already exists. The Yes
    // pushed before the click answers the abort question.
    QObject::connect(&win->run(), &BurnRun::logLine, win.get(), [&](const QString& line) {
        if (line.contains("Opening two.avi")) {
            prompt->push(PromptAnswer::Yes);
            win->cmdAbort->click();
        }
    });
    win->cmdStart->click();
    waitForIdle();
    // The question carries 33 trailing spaces.
    EXPECT_EQ(prompt->asked.value(0), "Abort operation?" + QString(33, ' '));
    EXPECT_EQ(win->lblProgressCurrent->text(), "Aborted");
    // Hidden entries are listed too, so no hidden leftover can pass unseen.
    EXPECT_EQ(QDir(dest + "tmpcd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"mine.txt"});
    EXPECT_TRUE(images().isEmpty());
    EXPECT_TRUE(win->cmdStart->isEnabled());
    // Closing leaves the user's file and so the folder.
    win->cmdExit->click();
    EXPECT_TRUE(QFile::exists(dest + "tmpcd/mine.txt"));
}

TEST_F(Burner, NothingToBurnWhenNoItemConverts) {
    const QString bad = home.file("bad.avi");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that no decoder reads as media, so the only item fails to convert.
    f.write("no media");
    f.close();
    open({bad});
    win->cmdStart->click();
    waitForIdle();
    ASSERT_FALSE(prompt->asked.isEmpty());
    EXPECT_EQ(prompt->asked.last(), "Nothing to burn.");
    EXPECT_TRUE(
        win->txtLog->toPlainText().contains(":Cannot add " + win->run().trackFolder() + "1-bad.avi.wav"));
    EXPECT_EQ(win->lblProgressCurrent->text(), "Ready.");
    EXPECT_TRUE(win->cmdStart->isEnabled());
    EXPECT_TRUE(images().isEmpty());
}
