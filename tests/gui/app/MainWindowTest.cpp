#include "core/convert/BatchRun.h"
#include "core/files/FileHelpers.h"
#include "core/lists/ItemsListFile.h"
#include "core/lists/ListFolder.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/StartupRules.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmHelp.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmNotes.h"
#include "gui/app/frmOptions.h"
#include "gui/app/Startup.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmStat.h"
#include "gui/lists/g_frmDirProperties.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/MessageBoxPrompt.h"
#include "gui/widgets/TitleStrip.h"
#include "support/HungMount.h"
#include "support/ModalWatch.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <csignal>

using namespace rb;
using namespace rb::gui;

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Records what the window hands to the desktop to open, instead of opening it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

namespace {

// Lets the windows work until `done` holds.
void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(5);
}

using rb::test::onModal;

class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// Points HOME elsewhere for as long as it lives.
class HomeFolder {
public:
    explicit HomeFolder(const QString& dir) : m_old(qgetenv("HOME")) {
        QDir().mkpath(dir);
        qputenv("HOME", dir.toLocal8Bit());
    }
    ~HomeFolder() { qputenv("HOME", m_old); }

private:
    QByteArray m_old;
};

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// While it lives, file permissions bind this thread as they bind a user: for root that means
// without the capabilities that override them (capabilities are per thread on Linux).
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (geteuid() != 0) return;
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &h, m_saved) != 0) return;
        __user_cap_data_struct d[2] = {m_saved[0], m_saved[1]};
        d[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_dropped = syscall(SYS_capset, &h, d) == 0;
    }
    ~WithoutFileOverride() {
        if (!m_dropped) return;
        __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
        syscall(SYS_capset, &h, m_saved);
    }

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
};

// Clips made once for the whole run.
QString g_clips;
QString clip(const QString& name) { return g_clips + "/" + name; }

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        g_clips = dir.path();
        ASSERT_TRUE(test::MakeClip(clip("one.mp4"), 2));
        ASSERT_TRUE(test::MakeClip(clip("two.avi"), 1, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
        ASSERT_TRUE(test::MakeClip(clip("sound.mpg"), 1, false, true));
        WriteTextFile("not a clip", clip("notes.txt"));
        WriteTextFile("garbage", clip("bad.avi"));
    }

    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::unique_ptr<frmMain> w;

    void SetUp() override {
        SetPromptService(prompt);
        SetNotifier(std::make_shared<QuietDesktop>()); // no desktop notices from the tests
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        w = std::make_unique<frmMain>();
        w->LoadWindow();
        w->show();
    }
    void TearDown() override {
        w->CloseWithoutAsking();
        w.reset();
        SetPromptService(nullptr);
        SetNotifier(nullptr);
        AppExiting = false;
    }
    cGrid* grid() { return w->grid(); }
    QStringList names() {
        QStringList out;
        for (int r = 1; r <= grid()->RowCount(); ++r) out << grid()->CellText(r, "File");
        return out;
    }
    QString listFile() { return w->lists()->SelectedListPath(); }
};

} // namespace

TEST_F(MainWindow, AddingAClipFillsItsRowAndSavesTheList) {
    EXPECT_EQ(w->windowTitle(), "Reelbatch 1.0");
    EXPECT_EQ(w->scenarioCombo()->currentText(), "A General");
    EXPECT_EQ(w->statusText(1), "0 Items.");
    w->AddVideoFilesToList({clip("one.mp4"), clip("sound.mpg")});
    ASSERT_EQ(grid()->RowCount(), 2);
    const ItemRecord& r = grid()->Row(1);
    EXPECT_EQ(r.Inc, "1");
    EXPECT_EQ(r.Type, "2");
    EXPECT_EQ(r.ItemName, "one.mp4");
    EXPECT_EQ(r.Time, "0:00:02");
    EXPECT_EQ(r.Source, clip("one.mp4"));
    EXPECT_EQ(r.Range, "All");
    EXPECT_EQ(r.RangeAll, "1");
    EXPECT_EQ(r.Progress, "Ready.");
    EXPECT_EQ(r.COL_PERCENT, "0");
    EXPECT_EQ(r.VidCodec, "H.264");
    EXPECT_EQ(r.VidResolution, "320x240");
    EXPECT_EQ(r.VidFPS, "25 fps");
    EXPECT_EQ(r.AudSamples, "44100 Hz");
    EXPECT_TRUE(r.Info.startsWith("Video: H.264, 320x240, 25 fps\r\nAudio: ")) << r.Info.toStdString();
    EXPECT_EQ(grid()->Row(2).Type, "3"); // sound only
    EXPECT_TRUE(grid()->Row(2).Info.startsWith("Video: , , \r\nAudio: "));
    EXPECT_EQ(w->statusText(1), "2 Items.");
    EXPECT_EQ(w->statusText(2), "Total Time Length: 00:00:03");
    // The list file holds both rows.
    const ItemsListContent saved = ReadItemsListFile(listFile());
    ASSERT_EQ(saved.items.size(), 2u);
    EXPECT_EQ(saved.items[0].Source, clip("one.mp4"));
    // The information panel shows the current item.
    EXPECT_EQ(w->infoGrid()->item(0, 1)->text(), "one.mp4");
    EXPECT_EQ(w->infoGrid()->item(3, 1)->text(), "H.264");
    EXPECT_EQ(w->infoGrid()->item(10, 1)->text(), "1");
    grid()->SetCurrentRow(2);
    QApplication::processEvents();
    EXPECT_EQ(w->infoGrid()->item(0, 1)->text(), "sound.mpg");
    EXPECT_EQ(w->infoGrid()->item(10, 1)->text(), "2");
}

TEST_F(MainWindow, RefusalsAndDuplicates) {
    // An unsupported or unreadable file: OK goes on, Cancel stops.
    prompt->push(PromptAnswer::Ok);
    w->AddVideoFilesToList({clip("notes.txt"), clip("one.mp4")});
    EXPECT_EQ(prompt->asked.value(0), "Cannot add: \r\n" + clip("notes.txt") + "\r\n\r\nFormat is not supported.");
    EXPECT_EQ(names(), QStringList{"one.mp4"});
    prompt->push(PromptAnswer::Cancel);
    w->AddVideoFilesToList({clip("bad.avi"), clip("two.avi")});
    EXPECT_EQ(names(), QStringList{"one.mp4"});

    // The same file again asks; No skips it, the next file still comes in without a gap.
    prompt->asked.clear();
    prompt->push(PromptAnswer::No);
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi")});
    EXPECT_EQ(prompt->asked.value(0), "The file: '" + clip("one.mp4") + "' is already exists.\r\n\r\nAdd it anyway?");
    EXPECT_EQ(names(), (QStringList{"one.mp4", "two.avi"}));
    // Twice in one adding: the second copy asks, since the first is in the grid by then.
    prompt->asked.clear();
    prompt->push(PromptAnswer::Yes);
    w->AddVideoFilesToList({clip("sound.mpg"), clip("sound.mpg")});
    EXPECT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(names(), (QStringList{"one.mp4", "two.avi", "sound.mpg", "sound.mpg"}));
    // Empty and missing files are passed over without a word.
    prompt->asked.clear();
    WriteFileAtomic(home.file("empty.avi"), QByteArray());
    w->AddVideoFilesToList({home.file("empty.avi"), home.file("gone.avi")});
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_EQ(grid()->RowCount(), 4);
}

TEST_F(MainWindow, RowMovesMarksAndRemoving) {
    // Row moves on an empty grid do nothing and write nothing.
    const QString list = listFile();
    QFile::remove(list);
    w->m_cMenu_Click("Move To First");
    EXPECT_FALSE(QFile::exists(list));

    std::vector<ItemRecord> rows;
    for (const char* n : {"1", "2", "3", "4", "5"}) {
        ItemRecord r = ItemRecord::NewItem();
        r.ItemName = n;
        r.Source = clip("one.mp4");
        r.Inc = "0";
        rows.push_back(r);
    }
    rows[4].Inc = "1";
    grid()->SetRows(rows);
    grid()->SetCurrentRow(3);
    w->m_cMenu_Click("Move To First");
    EXPECT_EQ(names(), (QStringList{"3", "2", "1", "4", "5"}));
    EXPECT_EQ(ReadItemsListFile(list).items.size(), 5u);
    grid()->SetCurrentRow(2);
    w->m_cMenu_Click("Move To Last");
    EXPECT_EQ(names(), (QStringList{"3", "5", "1", "4", "2"}));
    grid()->SetCurrentRow(1);
    w->m_cMenu_Click("Move Up"); // already first
    w->m_cMenu_Click("Move Down");
    EXPECT_EQ(names(), (QStringList{"5", "3", "1", "4", "2"}));

    // One marked item: Mark/Unmark All unmarks all; again marks all.
    w->m_cMenu_Click("MarkUnmark All");
    EXPECT_FALSE(w->AnyItemMarked());
    w->m_cMenu_Click("MarkUnmark All");
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(grid()->CellIcon(r, 1), 1);

    // Remove All asks; No keeps the rows, Yes empties the list and its file.
    prompt->push(PromptAnswer::No);
    w->m_cMenu_Click("Remove All");
    EXPECT_EQ(prompt->asked.value(0), "Remove all the items from the list?" + QString(43, ' '));
    EXPECT_EQ(grid()->RowCount(), 5);
    prompt->push(PromptAnswer::Yes);
    w->m_cMenu_Click("Remove All");
    EXPECT_EQ(grid()->RowCount(), 0);
    EXPECT_EQ(ReadItemsListFile(list).items.size(), 0u);
    EXPECT_EQ(w->statusText(1), "0 Items.");
    prompt->asked.clear();
    w->m_cMenu_Click("Remove All");
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(MainWindow, EmptyListPanelFollowsTheRows) {
    QWidget* empty = w->findChild<QWidget*>("picEmptyMsg");
    ASSERT_TRUE(empty);
    w->resize(947, 529);
    QApplication::processEvents();
    EXPECT_TRUE(empty->isVisible());
    w->AddVideoFilesToList({clip("two.avi")});
    EXPECT_FALSE(empty->isVisible());
    grid()->SetCurrentRow(1);
    w->RemoveSelectedItems();
    EXPECT_EQ(grid()->RowCount(), 0);
    EXPECT_TRUE(empty->isVisible());
    // A window lower than 6000 twips has no room for it.
    w->resize(947, 380);
    QApplication::processEvents();
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(MainWindow, DroppedFilesAreAddedFoldersAreNot) {
    // What the grid hands over from a drop (the empty-list panel lets drops through to it).
    emit grid()->FilesDropped({g_clips, clip("two.avi"), home.file("missing.avi")});
    EXPECT_EQ(names(), QStringList{"two.avi"});
    EXPECT_TRUE(prompt->asked.isEmpty());
    emit grid()->FilesDropped({g_clips});
    EXPECT_EQ(grid()->RowCount(), 1);
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(MainWindow, AddingAFileOnAHungDriveLeavesTheWindowFreeAndCancelAnswers) {
    // A clip on a drive whose server went away holds the adding's worker in the kernel, where
    // no abort reaches it. A pipe named like a clip, before it, is passed over at once: it has
    // no length, and nothing opens it.
    test::HungMount drive(home.file("hung"));
    if (!drive.ok()) GTEST_SKIP() << drive.why().toStdString();
    const QString pipe = home.file("pipe.avi");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    int ticksWhileStuck = 0;
    bool cancelled = false;
    QTimer ticker; // the window's own thread: it keeps turning while the worker is stuck
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* adding = qobject_cast<frmStat*>(QApplication::activeModalWidget());
        if (cancelled || !adding || drive.waiting() == 0 || ++ticksWhileStuck < 3) return;
        cancelled = true;
        adding->findChild<QPushButton*>("cmdCancel")->click();
    });
    ticker.start();
    w->AddVideoFilesToList({pipe, drive.file("stuck.avi")});
    ticker.stop();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(grid()->RowCount(), 0);
    EXPECT_TRUE(prompt->asked.isEmpty());

    // Other files come in as ever while that worker still waits, and after the drive gave
    // up: what the worker found then reaches no one.
    w->AddVideoFilesToList({clip("one.mp4")});
    EXPECT_EQ(names(), QStringList{"one.mp4"});
    drive.release();
    w->AddVideoFilesToList({clip("two.avi")});
    EXPECT_EQ(names(), (QStringList{"one.mp4", "two.avi"}));
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(MainWindow, EditionDecidesTheCommands) {
    EXPECT_TRUE(w->action("Converter"));
    EXPECT_TRUE(w->action("Notes"));
    EXPECT_FALSE(w->action("Add from YouTube!"));
    EXPECT_TRUE(w->lists()->treePane()->isHidden());
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    EXPECT_FALSE(w->lists()->treePane()->isHidden());
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
}

TEST_F(MainWindow, EveryToolShowsAtTheDefaultSizeAndHasItsIconInTheToolsMenu) {
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full"); // every tool
    InitIdentity();
    g_Options.View.lMainWidth = 0; // the default size
    g_Options.View.lMainHeight = 0;
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
    QApplication::processEvents();

    auto* tools = w->findChild<QToolBar*>("cControlToolBar");
    ASSERT_TRUE(tools);
    int buttons = 0;
    for (QAction* a : tools->actions()) {
        if (a->isSeparator()) continue;
        ++buttons;
        QWidget* b = tools->widgetForAction(a);
        ASSERT_TRUE(b) << a->toolTip().toStdString();
        EXPECT_TRUE(b->isVisible()) << a->toolTip().toStdString();
        EXPECT_TRUE(tools->rect().contains(QRect(b->pos(), b->size()))) << a->toolTip().toStdString();
        EXPECT_FALSE(a->toolTip().isEmpty());
    }
    EXPECT_EQ(buttons, 7);
    for (QToolButton* more : tools->findChildren<QToolButton*>("qt_toolbar_ext_button"))
        EXPECT_FALSE(more->isVisible()); // no "»" hiding a tool

    // Each tool of the Tools menu shows an icon that draws something.
    QMenu* menu = nullptr;
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == "Tools") menu = a->menu();
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QImage icon = a->icon().pixmap(16, 16).toImage();
        bool drawn = false;
        for (int y = 0; y < icon.height() && !drawn; ++y)
            for (int x = 0; x < icon.width() && !drawn; ++x)
                drawn = qAlpha(icon.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << a->text().toStdString();
    }
}

TEST_F(MainWindow, TheAudioCdBurnerOpensBesideTheWindowWithItsDataSize) {
    EXPECT_FALSE(w->action("Audio Burner")); // not in the standard edition
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
    ASSERT_TRUE(w->action("Audio Burner"));
    EXPECT_EQ(w->action("Audio Burner")->text(), "Audio CD Burner");
    EXPECT_TRUE(w->findChild<QAction*>("cControlToolBarAudioBurner"));
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi")});
    w->m_cMenu_Click("Audio Burner");
    auto* b = w->findChild<g_frmVideoCDBurner*>();
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isModal());
    EXPECT_EQ(b->lblDataSize->text(), "Data Size: 2 files, 0 Min / 80 Min.");
    EXPECT_EQ(b->lblProgressTotal->text(), "Total (0/2)");
    // It shows the destination typed in this window as it is typed: Start takes that one.
    w->destinationCombo()->setEditText(home.file("typed"));
    EXPECT_EQ(b->lblToPath->text(), home.file("typed/"));
    b->cmdExit->click();
}

TEST_F(MainWindow, ConvertsEachTimeIntoTheFolderScenarioAndEventsOfTheMoment) {
    UrlCatcher opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    auto* convert = w->findChild<QPushButton*>("cmdConvert");
    auto runOnce = [&] {
        w->cmdConvert_Click();
        EXPECT_FALSE(convert->isEnabled());
        waitUntil([&] { return convert->isEnabled(); });
    };
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi")});

    // First run: a typed folder that does not exist is offered for creation.
    const QString first = home.file("converted/");
    w->destinationCombo()->setEditText(first);
    w->scenarioCombo()->setCurrentText("Audio MP3 - MPEG-1 Audio Layer 3");
    prompt->push(PromptAnswer::Yes); // create the destination folder
    runOnce();
    EXPECT_EQ(prompt->asked.value(0), "The folder " + first + " not exist.\r\nWould you like to create it?");
    EXPECT_EQ(grid()->CellText(1, "Progress"), "Done.");
    EXPECT_EQ(grid()->CellText(2, "Progress"), "Done.");
    EXPECT_EQ(w->windowTitle(), "Reelbatch 1.0");
    EXPECT_EQ(test::Probe(first + "one.mp3", "stream=codec_name"), "mp3");
    EXPECT_NEAR(test::Probe(first + "two.mp3", "format=duration").toDouble(), 1.0, 0.2);
    EXPECT_FALSE(w->converter()->run().hadError());
    EXPECT_TRUE(opened.files.isEmpty());

    // Second run: another folder chosen with "...", another scenario, and "Open destination
    // folder" switched on in the options meanwhile.
    const QString second = home.file("second");
    QDir().mkpath(second);
    auto pick = onModal<QFileDialog>([&](QFileDialog* d) {
        d->setDirectory(second);
        static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(w->findChild<QPushButton*>("cmdSelectPath"), Qt::LeftButton);
    pick.reset();
    EXPECT_EQ(w->destinationCombo()->currentText(), second + "/");
    w->scenarioCombo()->setCurrentText("Audio WAV - Waveform Audio Format");
    g_Options.Events.bOpenDestFolder = true;
    prompt->asked.clear();
    runOnce();
    EXPECT_TRUE(prompt->asked.isEmpty()); // nothing to overwrite in the new folder
    EXPECT_EQ(test::Probe(second + "/one.wav", "stream=codec_name"), "pcm_s16le");
    EXPECT_EQ(test::Probe(second + "/two.wav", "stream=codec_name"), "pcm_s16le");
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 2); // the first folder got nothing more
    EXPECT_EQ(opened.files, QStringList{second + "/"});

    // Third run: a typed folder that does not exist yet, asked about by its own name.
    const QString third = home.file("third/clips/");
    w->destinationCombo()->setEditText(third);
    prompt->push(PromptAnswer::Yes);
    runOnce();
    EXPECT_EQ(prompt->asked.value(0), "The folder " + third + " not exist.\r\nWould you like to create it?");
    EXPECT_EQ(test::Probe(third + "one.wav", "stream=codec_name"), "pcm_s16le");
    EXPECT_EQ(QDir(second).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(ReadPathHistory().value().value(0), third);
    QDesktopServices::unsetUrlHandler("file");
}

TEST_F(MainWindow, TheConverterWindowOpensCleanEachTime) {
    w->AddVideoFilesToList({clip("one.mp4"), clip("sound.mpg")});
    const QString dest = home.file("out/");
    QDir().mkpath(dest);
    w->destinationCombo()->setEditText(dest);
    w->scenarioCombo()->setCurrentText("Audio MP3 - MPEG-1 Audio Layer 3");
    w->cmdConvert_Click();
    waitUntil([&] { return !w->converter()->isRunning(); });
    ASSERT_EQ(test::Probe(dest + "sound.mp3", "stream=codec_name"), "mp3");

    // Wizard, twice: each opening shows the destination and scenario of the main window and
    // nothing of the run before it.
    const QString other = home.file("other/");
    for (const QString& folder : {dest, other}) {
        w->destinationCombo()->setEditText(folder);
        QStringList seen;
        auto look = onModal<g_frmVideoConverter>([&](g_frmVideoConverter* c) {
            seen << c->windowTitle() << c->XP_ProgressBar1->text() << c->XP_ProgressBarCurrent->text()
                 << c->lblProgressTotal->text() << c->txtToPath->currentText() << c->cboScens->currentText();
            c->cmdExit_Click();
        });
        QTest::mouseClick(w->findChild<QPushButton*>("cmdWizard"), Qt::LeftButton);
        EXPECT_EQ(seen, (QStringList{"(0 %) Reelbatch 1.0", "0 %", "0 %", "Total (0/2)", folder,
                                     "Audio MP3 - MPEG-1 Audio Layer 3"}));
    }
}

TEST_F(MainWindow, NoWindowOutlivesTheItemsItReads) {
    QPointer<g_frmVideoConverter> c = w->openConverter();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->run().itemCount(), 0);
    w->AddVideoFilesToList({clip("two.avi")});
    EXPECT_EQ(c->run().itemCount(), 1); // it reads the grid as it stands
    // A new opening replaces the last window; closing the main window takes the converter
    // with it before the grid goes.
    QPointer<g_frmVideoConverter> next = w->openConverter();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(c.isNull());
    w->CloseWithoutAsking();
    w.reset();
    EXPECT_TRUE(next.isNull());
    w = std::make_unique<frmMain>(); // for TearDown
}

TEST_F(MainWindow, StatusBarTotalTimeHasTwoDigitHours) {
    const struct {
        QStringList times;
        const char* shown;
    } cases[] = {
        {{}, "00:00:00"},
        {{"0:00:59"}, "00:00:59"},
        {{"1:00:00", "0:02:05"}, "01:02:05"},
        {{"9:59:59", "0:00:01"}, "10:00:00"},
        {{"99:00:00", "1:00:00"}, "100:00:00"},
    };
    for (const auto& c : cases) {
        std::vector<ItemRecord> rows;
        for (const QString& t : c.times) {
            ItemRecord r = ItemRecord::NewItem();
            r.Time = t;
            r.Source = clip("one.mp4");
            rows.push_back(r);
        }
        grid()->SetRows(rows);
        w->DisplayGridInfoStatusBar();
        EXPECT_EQ(w->statusText(2), QString("Total Time Length: ") + c.shown)
            << c.times.join("+").toStdString();
    }
}

TEST_F(MainWindow, EveryWayOfClosingAsks) {
    auto* exitAction = w->action("Exit");
    ASSERT_TRUE(exitAction);
    const QList<std::pair<const char*, std::function<void()>>> ways = {
        {"close box", [&] { w->windowHandle()->close(); }},
        {"Ctrl+Q", [&] { QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier); }},
        {"File, Exit", [&] { exitAction->trigger(); }},
        {"close()", [&] { w->close(); }},
    };
    // Several tries of each: No keeps the window every time.
    for (int round = 0; round < 3; ++round)
        for (const auto& [name, way] : ways) {
            prompt->asked.clear();
            prompt->push(PromptAnswer::No);
            way();
            QApplication::processEvents();
            EXPECT_EQ(prompt->asked, QStringList{"Are you sure you want to exit 'Reelbatch 1.0' ?"}) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            EXPECT_FALSE(AppExiting);
        }

    // A second close request while the question is open (the close box clicked again) waits
    // for the answer instead of closing the window unasked.
    class AskingTwice : public PromptService {
    public:
        std::function<void()> meanwhile;
        int asked = 0;
        PromptAnswer ask(const QString&, const QString&, PromptButtons) override {
            ++asked;
            if (auto f = std::exchange(meanwhile, nullptr)) f();
            return PromptAnswer::No;
        }
    };
    auto twice = std::make_shared<AskingTwice>();
    twice->meanwhile = [&] { w->windowHandle()->close(); };
    SetPromptService(twice);
    w->windowHandle()->close();
    QApplication::processEvents();
    EXPECT_EQ(twice->asked, 1);
    EXPECT_TRUE(w->isVisible());
    SetPromptService(prompt);

    prompt->push(PromptAnswer::Yes);
    w->windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(AppExiting);
}

// A termination signal (a logout, `kill`, `systemctl stop`) ends the program as its Exit does,
// without the question: the run on is aborted and leaves nothing behind, and the window's size
// and scenario are there at the next start.
TEST_F(MainWindow, ATerminationSignalStopsTheRunAndKeepsTheWindowsChoices) {
    const QString longClip = home.file("long.avi");
    ASSERT_TRUE(test::MakeClip(longClip, 60, true, true, {"-c:v", "mpeg4", "-c:a", "mp2"}));
    w->AddVideoFilesToList({longClip});
    FollowSessionEnd(w.get());
    const QString dest = home.file("signalled/");
    QDir().mkpath(dest);
    w->destinationCombo()->setEditText(dest);
    w->scenarioCombo()->setCurrentText("Audio MP3 - 192 kbps");
    w->resize(1010, 690);
    QApplication::processEvents();
    const QSize size = w->size();

    w->cmdConvert_Click();
    QPointer<g_frmVideoConverter> c = w->converter();
    ASSERT_TRUE(c && c->isRunning());
    bool signalled = false;
    QObject::connect(&c->run(), &BatchRun::overallBar, c, [&](int value, int max, const QString&) {
        if (signalled || value <= 0 || value >= max) return;
        signalled = true;
        ::raise(SIGTERM);
    });
    waitUntil([&] { return !w->isVisible(); });
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(!c || !c->isRunning());
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('|').toStdString();
    EXPECT_TRUE(QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing half-written";
    EXPECT_EQ(ReadMainScen(), "Audio MP3 - 192 kbps");
    const AppOptions saved = LoadOptions();
    EXPECT_EQ(saved.View.lMainWidth, PixelsToTwips(size.width()));
    EXPECT_EQ(saved.View.lMainHeight, PixelsToTwips(size.height()));
}

// The desktop session's end: its save request saves what Exit saves, and its quit request (a
// Quit event to the program) ends the program through the same exit step, without the question.
TEST_F(MainWindow, TheSessionsSaveAndQuitRequestsEndAsExitDoes) {
    FollowSessionEnd(w.get());
    w->scenarioCombo()->setCurrentText("Audio OGG - Ogg Vorbis");
    w->resize(980, 700);
    QApplication::processEvents();
    w->SaveSession();
    EXPECT_EQ(ReadMainScen(), "Audio OGG - Ogg Vorbis");
    EXPECT_EQ(LoadOptions().View.lMainWidth, PixelsToTwips(w->width()));
    EXPECT_TRUE(w->isVisible());

    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('|').toStdString();
    EXPECT_TRUE(AppExiting);
}

// A logout while the exit question is open ends the program without waiting for the answer.
TEST_F(MainWindow, ATerminationSignalWhileTheExitQuestionIsOpenEndsWithoutIt) {
    FollowSessionEnd(w.get());
    SetPromptService(std::make_shared<MessageBoxPrompt>());
    bool asked = false;
    auto watch = onModal<QMessageBox>([&](QMessageBox*) {
        asked = true;
        ::raise(SIGTERM);
    });
    w->close();
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(AppExiting);
    SetPromptService(prompt);
}

TEST_F(MainWindow, TitleStripReadsOnAFreshSetup) {
    // Fallback colours: black strip, black text.
    g_Options.View.bDisplayTitle = true;
    g_Options.View.lAppColor = 0;
    g_Options.View.lTextColor = 0;
    w->ApplyViewOptions();
    auto* strip = w->findChild<TitleStrip*>("picTitle");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->colour(), QColor(Qt::black));
    EXPECT_EQ(strip->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    auto* listStrip = w->findChild<TitleStrip*>("picTitleProject");
    ASSERT_TRUE(listStrip);
    EXPECT_EQ(listStrip->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // A chosen colour that reads stays.
    g_Options.View.lAppColor = 0x00FFFF;  // yellow (red in the low byte)
    g_Options.View.lTextColor = 0x800000; // navy
    w->ApplyViewOptions();
    EXPECT_EQ(strip->titleLabel()->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    g_Options = LoadOptions();
}

TEST_F(MainWindow, NotesAndHelpOpenOverTheMainWindow) {
    // Away from the screen's top-left corner, with room around it (the screen is 800 x 600).
    w->setGeometry(60, 50, 680, 540);
    QApplication::processEvents();
    const QPoint centre = w->frameGeometry().center();
    w->ShowNotes();
    w->ShowHelp();
    for (const char* name : {"frmNotes", "frmHelp"}) {
        auto* win = w->findChild<QWidget*>(name);
        ASSERT_TRUE(win) << name;
        EXPECT_TRUE(win->isVisible());
        // Within the window frame's few pixels.
        EXPECT_LE((win->frameGeometry().center() - centre).manhattanLength(), 8) << name;
    }
    // The help tells what the marks do, not of a column that is never shown.
    auto* help = w->findChild<frmHelp*>();
    help->ShowPage("lists.html");
    const QString text = help->browser()->toPlainText();
    EXPECT_TRUE(text.contains("Mark/Unmark All"));
    EXPECT_FALSE(text.contains("first column"));
    EXPECT_TRUE(grid()->isColumnHidden(0));
}

TEST_F(MainWindow, NotesThatCannotBeReadOrSavedAreSaidAndTheTextStays) {
    // Something that is not a file stands where the notes belong.
    ASSERT_TRUE(QDir().mkpath(frmNotes::NotesFile()));
    w->ShowNotes();
    auto* notes = w->findChild<frmNotes*>();
    ASSERT_TRUE(notes);
    EXPECT_EQ(prompt->asked, QStringList{"The notes cannot be read: Is a directory"});
    // Closing unchanged writes nothing over what could not be read.
    prompt->asked.clear();
    QPointer<frmNotes> gone = notes;
    notes->close();
    EXPECT_TRUE(prompt->asked.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    w->ShowNotes();
    notes = w->findChild<frmNotes*>();
    prompt->asked.clear();
    QTest::keyClicks(notes->textBox(), "keep me");
    notes->close();
    EXPECT_EQ(prompt->asked, QStringList{"The notes could not be saved: Is a directory"});
    EXPECT_TRUE(notes->isVisible());
    EXPECT_EQ(notes->textBox()->toPlainText(), "keep me");
    EXPECT_TRUE(QFileInfo(frmNotes::NotesFile()).isDir());
    // With the folder out of the way the text is saved.
    ASSERT_TRUE(QDir(frmNotes::NotesFile()).removeRecursively());
    notes->close();
    EXPECT_EQ(readAll(frmNotes::NotesFile()), "keep me\r\n");
}

TEST_F(MainWindow, EachMenuImageNumberHasItsOwnPicture) {
    QMap<int, QImage> pictures;
    QMap<int, QString> users;
    for (QAction* a : w->findChildren<QAction*>()) {
        const int n = a->property("imageNumber").toInt(nullptr);
        if (!a->property("imageNumber").isValid() || n < 0) continue;
        const QImage img = a->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(img.isNull()) << a->text().toStdString();
        if (!pictures.contains(n)) {
            pictures.insert(n, img);
            users.insert(n, a->text());
        }
    }
    EXPECT_GE(pictures.size(), 15);
    const QList<int> numbers = pictures.keys();
    for (int i = 0; i < numbers.size(); ++i)
        for (int j = i + 1; j < numbers.size(); ++j)
            EXPECT_NE(pictures[numbers[i]], pictures[numbers[j]])
                << users[numbers[i]].toStdString() << " and " << users[numbers[j]].toStdString();
}

TEST_F(MainWindow, KeysRemoveAndAdd) {
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi"), clip("sound.mpg")});
    w->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w.get());
    grid()->setFocus();
    grid()->SetCurrentRow(2);
    QTest::keyClick(grid(), Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{"one.mp4", "sound.mpg"}));
    EXPECT_EQ(ReadItemsListFile(listFile()).items.size(), 2u);
    // Delete in the destination box edits the text, not the list.
    w->destinationCombo()->setFocus();
    w->destinationCombo()->setEditText("/tmp/x");
    w->destinationCombo()->lineEdit()->setCursorPosition(0);
    QTest::keyClick(w->destinationCombo()->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(w->destinationCombo()->currentText(), "tmp/x");
    EXPECT_EQ(grid()->RowCount(), 2);

    // Ctrl+O opens the adding dialog.
    QString title;
    auto pick = onModal<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        d->setDirectory(g_clips);
        d->selectFile(clip("two.avi"));
        static_cast<QDialog*>(d)->accept();
    });
    QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(title, "Add all supported media files");
    EXPECT_EQ(names(), (QStringList{"one.mp4", "sound.mpg", "two.avi"}));
}

TEST_F(MainWindow, FreshSetupConvertsIntoTheVideosFolder) {
    // A new user: no settings, no history, a Videos folder at home.
    w->CloseWithoutAsking();
    w.reset();
    test::TempHome fresh;
    HomeFolder user(fresh.file("user"));
    QDir().mkpath(fresh.file("user/Videos"));
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = ReadStoredOptions();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    EXPECT_EQ(w->destinationCombo()->currentText(), fresh.file("user/Videos/"));
    EXPECT_EQ(ReadPathHistory().value(), QStringList{fresh.file("user/Videos/")});
    // The options window still keeps the lists in their own folder.
    frmOptions options(w.get());
    EXPECT_EQ(options.findChild<QComboBox*>("txtToPath")->currentText(), DataDir() + "Main/");
    EXPECT_EQ(w->lists()->listsFolder(), DataDir() + "Main/");
    // Without a Videos folder, home.
    QDir(fresh.file("user/Videos")).removeRecursively();
    EXPECT_EQ(DefaultDestinationFolder(), fresh.file("user/"));
}

TEST_F(MainWindow, FullEdition) {
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    const QString longName = "Holiday clips from the summer of 2023";
    WriteFileAtomic(ItemsMainDir() + longName + ".flst", QByteArray());
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->resize(1000, 600);
    w->show();
    w->activateWindow();
    QApplication::processEvents();
    QTreeWidget* tree = w->lists()->tree();
    QTreeWidgetItem* root = w->lists()->rootNode();
    ASSERT_EQ(root->childCount(), 2);

    // The list names show whole; the grid's columns fill the grid, also after a resize.
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
    auto shownWidth = [&] {
        int sum = 0;
        for (int c = 0; c < grid()->model()->columnCount(); ++c)
            if (!grid()->isColumnHidden(c)) sum += grid()->columnWidth(c);
        return sum;
    };
    EXPECT_NEAR(shownWidth(), grid()->viewport()->width(), 1);
    w->resize(1300, 700);
    QApplication::processEvents();
    EXPECT_NEAR(shownWidth(), grid()->viewport()->width(), 1);

    // Files added while the root is selected go into a list, which opens to take them.
    tree->setCurrentItem(root);
    EXPECT_EQ(grid()->RowCount(), 0);
    w->AddVideoFilesToList({clip("one.mp4")});
    QTreeWidgetItem* first = root->child(0);
    EXPECT_EQ(tree->currentItem(), first);
    EXPECT_EQ(names(), QStringList{"one.mp4"});
    EXPECT_EQ(ReadItemsListFile(w->lists()->nodeKey(first)).items.size(), 1u);
    tree->setCurrentItem(root->child(1));
    tree->setCurrentItem(first);
    EXPECT_EQ(names(), QStringList{"one.mp4"});

    // F2 renames the open list.
    w->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w.get());
    QTest::keyClick(w.get(), Qt::Key_F2);
    auto* props = w->lists()->propertiesWindow();
    EXPECT_TRUE(props->isVisible());
    EXPECT_EQ(props->txtFolderName->text(), first->text(0));
    props->close();

    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
}

TEST_F(MainWindow, ConvertsTheListThatIsOpen) {
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    w->m_cMenu_Click("New Items List");
    QTreeWidgetItem* root = w->lists()->rootNode();
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidget* tree = w->lists()->tree();
    tree->setCurrentItem(root->child(0));
    w->AddVideoFilesToList({clip("one.mp4")});
    tree->setCurrentItem(root->child(1));
    w->AddVideoFilesToList({clip("two.avi"), clip("sound.mpg")});
    const QString dest = home.file("lists/");
    QDir().mkpath(dest);
    w->destinationCombo()->setEditText(dest);
    w->scenarioCombo()->setCurrentText("Audio MP3 - MPEG-1 Audio Layer 3");
    auto* convert = w->findChild<QPushButton*>("cmdConvert");
    for (int list : {0, 1}) {
        tree->setCurrentItem(root->child(list));
        w->cmdConvert_Click();
        waitUntil([&] { return convert->isEnabled(); });
        for (int r = 1; r <= grid()->RowCount(); ++r)
            EXPECT_EQ(grid()->CellText(r, "Progress"), "Done.");
    }
    EXPECT_EQ(QDir(dest).entryList(QDir::Files), (QStringList{"one.mp3", "sound.mp3", "two.mp3"}));
    EXPECT_EQ(test::Probe(dest + "sound.mp3", "stream=codec_name"), "mp3");
    // Each list kept its own rows, with their progress written back.
    EXPECT_EQ(ReadItemsListFile(w->lists()->nodeKey(root->child(0))).items.size(), 1u);
    EXPECT_EQ(ReadItemsListFile(w->lists()->nodeKey(root->child(1))).items.at(1).Progress, "Done.");
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
}

TEST_F(MainWindow, ARunConvertsTheItemsOfItsStartWhateverTheListGoesThrough) {
    // One item at a time, so that the list can be changed between one item's turn and the next.
    struct OneAtATime {
        qint32 was = std::exchange(g_Options.General.lItemsAtOnce, 1);
        ~OneAtATime() { g_Options.General.lItemsAtOnce = was; }
    } oneAtATime;
    w->CloseWithoutAsking();
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    QTreeWidget* tree = w->lists()->tree();
    QTreeWidgetItem* root = w->lists()->rootNode();
    w->m_cMenu_Click("New Items List");
    ASSERT_EQ(root->childCount(), 2);
    const QString fileA = w->lists()->nodeKey(root->child(0)), fileB = w->lists()->nodeKey(root->child(1));
    tree->setCurrentItem(root->child(1));
    w->AddVideoFilesToList({clip("two.avi")});
    const QByteArray listB = readAll(fileB);
    ASSERT_EQ(ReadItemsListFile(fileB).items.size(), 1u);
    tree->setCurrentItem(root->child(0));
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi"), clip("sound.mpg")});
    ASSERT_EQ(names(), (QStringList{"one.mp4", "two.avi", "sound.mpg"}));
    const QString dest = home.file("during/");
    QDir().mkpath(dest);
    w->destinationCombo()->setEditText(dest);
    w->scenarioCombo()->setCurrentText("Audio MP3 - MPEG-1 Audio Layer 3");
    auto progress = [&] {
        QStringList out;
        for (int r = 1; r <= grid()->RowCount(); ++r)
            out << grid()->CellText(r, "File") + "=" + grid()->CellText(r, "Progress");
        return out.join(',');
    };

    auto* convert = w->findChild<QPushButton*>("cmdConvert");
    w->cmdConvert_Click();
    ASSERT_FALSE(convert->isEnabled());
    g_frmVideoConverter* c = w->converter();
    QStringList seen;
    QObject::connect(&c->run(), &BatchRun::totalLabel, c, [&](const QString& total) {
        if (total == "Total (2/3)") {
            // The first item is done in its row, wherever that went.
            seen << progress();
            // Remove the third item before its turn (its row is the first now), then open the
            // other list.
            grid()->SetCurrentRow(1);
            w->RemoveSelectedItems();
            tree->setCurrentItem(root->child(1));
        } else if (total == "Total (3/3)") {
            seen << progress();
        }
    });
    // While the first item converts, the last row goes to the top.
    grid()->SetCurrentRow(3);
    w->m_cMenu_Click("Move To First");
    ASSERT_EQ(names(), (QStringList{"sound.mpg", "two.avi", "one.mp4"}));
    waitUntil([&] { return convert->isEnabled(); });

    EXPECT_EQ(seen, (QStringList{"sound.mpg=Ready.,two.avi=Ready.,one.mp4=Done.",
                                 // the other list, untouched by the run
                                 "two.avi=Ready."}));
    EXPECT_EQ(progress(), "two.avi=Ready.");
    // Every item of the start converted once, the removed one too.
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('|').toStdString();
    EXPECT_EQ(QDir(dest).entryList(QDir::Files), (QStringList{"one.mp3", "sound.mp3", "two.mp3"}));
    for (const char* out : {"one.mp3", "sound.mp3", "two.mp3"})
        EXPECT_EQ(test::Probe(dest + out, "stream=codec_name"), "mp3") << out;
    const QString log = c->txtLog->toPlainText();
    for (const char* name : {"one.mp4", "two.avi", "sound.mpg"})
        EXPECT_EQ(log.count(QStringLiteral(" - Opening ") + name), 1) << name;
    // The converted list was saved, with its rows as the user left them and each row's
    // progress its own; the other list's file is as it was.
    const std::vector<ItemRecord> saved = ReadItemsListFile(fileA).items;
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].ItemName + "=" + saved[0].Progress, "two.avi=Done.");
    EXPECT_EQ(saved[1].ItemName + "=" + saved[1].Progress, "one.mp4=Done.");
    EXPECT_EQ(readAll(fileB), listB);
    // Opened again, the list shows as the run left it.
    tree->setCurrentItem(root->child(0));
    EXPECT_EQ(progress(), "two.avi=Done.,one.mp4=Done.");
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
}

// A row command whose save cannot reach the disk says why, and the rows stay as the user
// made them: on a full disk, and in a lists folder the user may not write to.
TEST_F(MainWindow, AListThatCannotBeSavedIsSaidAndItsRowsStay) {
    const struct {
        const char* what;
        const char* reason;
    } cases[] = {{"full disk", "No space left on device"}, {"read-only folder", "Permission denied"}};
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = home.file(QString::fromLatin1(c.what).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkpath(dir));
        const bool fullDisk = QByteArray(c.what) == "full disk";
        if (fullDisk && ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k") != 0)
            continue; // mounting is not permitted here
        g_Options.General.sItemsMainDir = dir + "/";
        w->lists()->OpenFirstList();
        w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi")});
        const QString list = listFile();
        ASSERT_TRUE(list.startsWith(dir));
        const QByteArray before = readAll(list);
        ASSERT_EQ(ReadItemsListFile(list).items.size(), 2u);
        prompt->asked.clear();
        {
            std::unique_ptr<WithoutFileOverride> plainUser;
            if (fullDisk) {
                QFile fill(dir + "/fill");
                ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
                const QByteArray block(1024, 'f');
                while (fill.write(block) == block.size() && fill.flush()) {
                }
            } else {
                ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
                plainUser = std::make_unique<WithoutFileOverride>();
            }
            w->m_cMenu_Click("MarkUnmark All");
            // The file as it was, and no half-written copy beside it.
            EXPECT_EQ(readAll(list), before);
            QStringList files{QFileInfo(list).fileName()};
            if (fullDisk) files << "fill";
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
        }
        if (fullDisk)
            ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
        else
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(prompt->asked,
                  QStringList{QStringLiteral("The items list could not be saved: ") + c.reason});
        ASSERT_EQ(names(), (QStringList{"one.mp4", "two.avi"}));
        EXPECT_FALSE(w->AnyItemMarked()); // the change stays on screen
        ++ran;
    }
    g_Options = LoadOptions();
    if (ran < 2) GTEST_SKIP() << "a small tmpfs cannot be mounted here; the read-only folder was tried";
}

#include "MainWindowTest.moc"
