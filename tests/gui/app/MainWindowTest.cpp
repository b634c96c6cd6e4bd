#include "core/convert/BatchRun.h"
#include "core/files/FileHelpers.h"
#include "core/lists/ItemsListFile.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmMain.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {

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
    EXPECT_EQ(w->statusText(2), "Total Time Length: 0:00:03");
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

TEST_F(MainWindow, ConvertsTheListThroughTheConverter) {
    w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi")});
    const QString dest = home.file("converted/");
    w->destinationCombo()->setEditText(dest);
    w->scenarioCombo()->setCurrentText("Audio MP3 - MPEG-1 Audio Layer 3");
    prompt->push(PromptAnswer::Yes); // create the destination folder
    w->cmdConvert_Click();
    auto* convert = w->findChild<QPushButton*>("cmdConvert");
    EXPECT_FALSE(convert->isEnabled());
    for (int i = 0; i < 3000 && !convert->isEnabled(); ++i) QTest::qWait(10);
    ASSERT_TRUE(convert->isEnabled());
    EXPECT_EQ(grid()->CellText(1, "Progress"), "Done.");
    EXPECT_EQ(grid()->CellText(2, "Progress"), "Done.");
    EXPECT_EQ(w->windowTitle(), "Reelbatch 1.0");
    EXPECT_EQ(test::Probe(dest + "one.mp3", "stream=codec_name"), "mp3");
    EXPECT_NEAR(test::Probe(dest + "two.mp3", "format=duration").toDouble(), 1.0, 0.2);
    EXPECT_FALSE(BatchRun::RunErrorFlag());
}
