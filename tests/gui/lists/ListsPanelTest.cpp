/*
 * Tests the lists panel: the tree built from the list files in the items folder, the grid that
 * shows one list's records, saving the grid back to its file, the commands that make, rename and
 * remove lists, and how the panel follows list files changed by the command-line tool named by
 * RB_CLI. The fixture points the items folder at a temporary home, resets the edition variable and
 * identity, and installs a scripted prompt, so every question the panel asks is recorded in asked
 * and answered from queued answers. Most tests build a ListsPanel on its own and call
 * OpenFirstList, which reads the folder into the tree and opens a list in the grid.
 */
#include "gui/lists/ListsPanel.h"
#include "core/lists/ItemsListFile.h"
#include "core/lists/ListFolder.h"
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "gui/lists/ItemsGridDelegate.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/g_frmDirProperties.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {

// A missing file reads as "<missing>", so comparing it with expected bytes fails visibly instead
// of matching empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An ASSERT here only returns from this helper; the calling test goes on even when the file could
// not be written. With no bytes given the file is made empty.
void writeFile(const QString& path, const QByteArray& bytes = {}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class Lists : public ::testing::Test {
protected:
    // The edition variable is cleared and identity re-read, so each test starts in the default
    // edition; options start from defaults with the items folder in the temporary home, ending in
    // '/' because paths are built as dir() + name.
    void SetUp() override {
        qunsetenv("REELBATCH_EDITION");
        InitIdentity();
        g_Options = AppOptions{};
        g_Options.General.sItemsMainDir = m_home.file("Main") + QLatin1Char('/');
        m_prompt = std::make_shared<ScriptedPrompt>();
        SetPromptService(m_prompt);
    }
    // Undoes what TreePanelFollowsTheEdition sets, so the edition does not leak into the next
    // test.
    void TearDown() override {
        SetPromptService(nullptr);
        qunsetenv("REELBATCH_EDITION");
        InitIdentity();
    }
    QString dir() const { return g_Options.General.sItemsMainDir; }
    // An item whose source file exists.
    ItemRecord item(const QString& name, const QString& type = QStringLiteral("2")) {
        QDir().mkpath(m_home.file("media"));
        const QString src = m_home.file("media/") + name;
        writeFile(src);
        ItemRecord r = ItemRecord::NewItem();
        r.Type = type;
        r.ItemName = name;
        r.Source = src;
        r.Time = QStringLiteral("0:00:05");
        return r;
    }
    // The texts of the tree's top-level lists under the root, in tree order; empty when there is
    // no root yet.
    QStringList nodeTexts(ListsPanel& p) {
        QStringList out;
        for (int i = 0; p.rootNode() && i < p.rootNode()->childCount(); ++i)
            out << p.rootNode()->child(i)->text(0);
        return out;
    }

    test::TempHome m_home;
    std::shared_ptr<ScriptedPrompt> m_prompt;
};

TEST_F(Lists, EmptyFolderGivesOneNewEmptyList) {
    // A missing folder yields one list file, zero bytes long, named "New Items List 1" and opened
    // empty, with the empty-grid message showing.
    ListsPanel p;
    QSignalSpy loaded(&p, &ListsPanel::ListLoaded);
    p.OpenFirstList();
    EXPECT_EQ(p.rootNode()->text(0), "Items Lists");
    // The root's key is the folder path followed by "##MAINITEMS"; OpeningAListFillsTheGrid shows
    // no file of that name is ever written.
    EXPECT_EQ(p.rootNode()->data(0, ListsPanel::KeyRole).toString(), dir() + "##MAINITEMS");
    EXPECT_EQ(nodeTexts(p), QStringList{"New Items List 1"});
    EXPECT_EQ(p.SelectedListPath(), dir() + "New Items List 1.flst");
    EXPECT_EQ(QFileInfo(p.SelectedListPath()).size(), 0);
    EXPECT_EQ(p.grid()->RowCount(), 0);
    EXPECT_FALSE(p.emptyMessage()->isHidden());
    EXPECT_EQ(p.addOrDragLabel()->text(), "Add or Drag and Drop audio items to here.");
    EXPECT_EQ(p.listNameLabel()->text(), "New Items List 1");
    EXPECT_TRUE(p.statusProgressBar()->isHidden());
    EXPECT_GE(loaded.count(), 1);
    EXPECT_TRUE(m_prompt->asked.isEmpty());
}

TEST_F(Lists, FolderOfOtherFilesGetsANewListAndOddNamesAreListed) {
    QDir().mkpath(dir());
    // A file that is no list does not count, so the folder still gets a new list.
    writeFile(dir() + "readme.txt", "x");
    ListsPanel p;
    p.OpenFirstList();
    EXPECT_EQ(nodeTexts(p), QStringList{"New Items List 1"});
    EXPECT_TRUE(QFileInfo::exists(dir() + "New Items List 1.flst"));

    // A file whose name only contains ".flst" is listed: its node text is "xflst" while its key
    // keeps the real file path.
    writeFile(dir() + "x.flst.bak");
    p.setTree();
    EXPECT_EQ(nodeTexts(p), (QStringList{"New Items List 1", "xflst"}));
    EXPECT_EQ(p.rootNode()->child(1)->data(0, ListsPanel::KeyRole).toString(), dir() + "x.flst.bak");
}

TEST_F(Lists, OpeningAListFillsTheGrid) {
    QDir().mkpath(dir());
    // The stored list holds a fourth record whose source file is removed, placed second; the grid
    // shows only the three whose sources exist.
    std::vector<ItemRecord> items = {item("a.avi"), item("b ä.mp3", "3"), item("c.avi")};
    items[1].Inc = "0";
    items[2].Progress = "Done.";
    ItemRecord gone = item("gone.avi");
    QFile::remove(gone.Source);
    std::vector<ItemRecord> stored = items;
    stored.insert(stored.begin() + 1, gone);
    ASSERT_TRUE(WriteItemsListFile(dir() + "A list.flst", stored));
    writeFile(dir() + "B list.flst");

    ListsPanel p;
    QSignalSpy loaded(&p, &ListsPanel::ListLoaded);
    p.OpenFirstList();
    cGrid* g = p.grid();
    ASSERT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->CellText(2, ColumnKey::File), "b ä.mp3");
    // The Inc mark "0" and the type "3" come back as the icons of row 2.
    EXPECT_EQ(g->CellIcon(2, g->ColumnOfKey(ColumnKey::Inc)), 0);
    EXPECT_EQ(g->CellIcon(2, g->ColumnOfKey(ColumnKey::Type)), 3);
    EXPECT_EQ(g->CellText(3, ColumnKey::Progress), "Done.");
    // After loading, the current cell is row 1, column 2.
    EXPECT_EQ(g->CurrentRow(), 1);
    EXPECT_EQ(g->CurrentColumn(), 2);
    EXPECT_TRUE(p.emptyMessage()->isHidden());
    EXPECT_EQ(p.addOrDragLabel()->text(), "Add or Drag and Drop files to here.");
    EXPECT_EQ(p.listNameLabel()->text(), "A list");
    EXPECT_EQ(loaded.count(), 1);

    // The dropped item is left out of the file by the next save.
    ASSERT_TRUE(p.SaveGridToFile());
    EXPECT_EQ(readAll(dir() + "A list.flst"), ItemsListBytes(items));

    // The root empties the grid; another list opens when chosen.
    p.tree()->setCurrentItem(p.rootNode());
    EXPECT_EQ(g->RowCount(), 0);
    EXPECT_FALSE(p.SaveGridToFile());
    EXPECT_FALSE(QFileInfo::exists(dir() + "##MAINITEMS"));
    p.tree()->setCurrentItem(p.rootNode()->child(1));
    EXPECT_EQ(p.listNameLabel()->text(), "B list");
    EXPECT_EQ(g->RowCount(), 0);
}

TEST_F(Lists, ReplaceRowBothWays) {
    QDir().mkpath(dir());
    std::vector<ItemRecord> items = {item("1.avi"), item("2.mp3", "3"), item("3.avi")};
    items[1].Inc = "0";
    ASSERT_TRUE(WriteItemsListFile(dir() + "L.flst", items));
    ListsPanel p;
    p.OpenFirstList();
    cGrid* g = p.grid();
    auto names = [&] {
        QStringList n;
        for (int r = 1; r <= g->RowCount(); ++r)
            n << g->CellText(r, ColumnKey::File);
        return n.join(',');
    };
    // ReplaceRow swaps the current row with the one at the given offset and keeps it current: from
    // row 2 with -1, rows 1 and 2 swap; then from row 1 with 2, rows 1 and 3 swap, so "1.avi"
    // stays in the middle.
    g->SetCurrentRow(2);
    g->ReplaceRow(-1);
    EXPECT_EQ(names(), "2.mp3,1.avi,3.avi");
    EXPECT_EQ(g->CurrentRow(), 1);
    EXPECT_EQ(g->SelectedRows(), QList<int>{1});
    EXPECT_EQ(g->CellIcon(1, ColInc), 0); // the mark and the type travel with the row
    EXPECT_EQ(g->CellIcon(1, ColType), 3);
    EXPECT_EQ(g->CellText(1, ColumnKey::COL_SOURCE), items[1].Source);
    g->ReplaceRow(2);
    EXPECT_EQ(names(), "3.avi,1.avi,2.mp3");
    EXPECT_EQ(g->CurrentRow(), 3);
    EXPECT_EQ(g->CellIcon(3, ColInc), 0);
    ASSERT_TRUE(p.SaveGridToFile());
    EXPECT_EQ(readAll(dir() + "L.flst"), ItemsListBytes({items[2], items[0], items[1]}));
}

TEST_F(Lists, RemovingLists) {
    QDir().mkpath(dir());
    writeFile(dir() + "A.flst");
    ListsPanel p;
    p.OpenFirstList();
    // The only list is never removed, and the command asks nothing.
    p.RunCommand("Remove Items List"); // the last list stays
    EXPECT_EQ(nodeTexts(p), QStringList{"A"});
    EXPECT_TRUE(QFileInfo::exists(dir() + "A.flst"));

    ASSERT_TRUE(WriteItemsListFile(dir() + "B.flst", {item("x.avi")}));
    writeFile(dir() + "C.flst");
    p.setTree();
    ASSERT_EQ(nodeTexts(p), (QStringList{"A", "B", "C"}));
    // An empty list goes without a question; the last list opens.
    p.tree()->setCurrentItem(p.rootNode()->child(0));
    p.RunCommand("Remove Items List");
    EXPECT_TRUE(m_prompt->asked.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir() + "A.flst"));
    EXPECT_EQ(nodeTexts(p), (QStringList{"B", "C"}));
    EXPECT_EQ(p.SelectedListPath(), dir() + "C.flst");

    // A list with records asks first; No keeps it.
    p.tree()->setCurrentItem(p.rootNode()->child(0));
    EXPECT_EQ(p.grid()->RowCount(), 1);
    m_prompt->push(PromptAnswer::No);
    p.RunCommand("Remove Items List");
    ASSERT_EQ(m_prompt->asked.size(), 1);
    EXPECT_EQ(m_prompt->asked[0], "This operation will erase the 'B.flst', are you sure?");
    EXPECT_TRUE(QFileInfo::exists(dir() + "B.flst"));
    m_prompt->push(PromptAnswer::Yes);
    p.RunCommand("Remove Items List");
    EXPECT_FALSE(QFileInfo::exists(dir() + "B.flst"));
    EXPECT_EQ(nodeTexts(p), QStringList{"C"});

    // Nothing happens with the root selected.
    p.NewItemsList();
    p.tree()->setCurrentItem(p.rootNode());
    p.RunCommand("Remove Items List");
    EXPECT_EQ(nodeTexts(p), (QStringList{"C", "New Items List 1"}));
}

TEST_F(Lists, RenamingThroughThePropertiesWindow) {
    QDir().mkpath(dir());
    ASSERT_TRUE(WriteItemsListFile(dir() + "Old.flst", {item("x.avi")}));
    writeFile(dir() + "Taken.flst");
    ListsPanel p;
    p.OpenFirstList();
    ASSERT_EQ(p.SelectedListPath(), dir() + "Old.flst");
    const QByteArray before = readAll(dir() + "Old.flst");

    p.RunCommand("Rename Items List");
    g_frmDirProperties* w = p.propertiesWindow();
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Items List Properties");
    // The window opens on the list's name without ".flst" and shows its full path.
    EXPECT_EQ(w->txtFolderName->text(), "Old");
    EXPECT_EQ(w->txtPath->toPlainText(), dir() + "Old.flst");
    EXPECT_EQ(w->lblContain->text(), "1 Items."); // as the status bar counts the open list

    // Each name must be refused with exactly one message while the window stays open for another
    // try.
    const struct {
        const char* typed;
        QString message;
    } refused[] = {
        {"", EmptyListNameMessage()},
        {"a:b", IllegalListNameMessage()},
        {"Taken", QStringLiteral("Folder name already exists, please select a different name.")},
    };
    for (const auto& c : refused) {
        m_prompt->asked.clear();
        w->txtFolderName->setText(QString::fromUtf8(c.typed));
        w->cmdOK->click();
        ASSERT_EQ(m_prompt->asked.size(), 1) << c.typed;
        EXPECT_EQ(m_prompt->asked[0], c.message);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_EQ(EmptyListNameMessage(), "Empty Item Name." + QString(42, ' '));

    // The same name closes the window and leaves the file alone.
    m_prompt->asked.clear();
    // With the surrounding spaces dropped this is the current name, so the window closes without a
    // question and the file keeps its bytes.
    w->txtFolderName->setText(" Old ");
    w->cmdOK->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(m_prompt->asked.isEmpty());
    EXPECT_EQ(readAll(dir() + "Old.flst"), before);

    // The properties command opens the same window; a new name moves the file with its bytes
    // unchanged, and the node, selected path and name label follow it.
    p.RunCommand("Items List Properties");
    w->txtFolderName->setText("Neue Liste ä");
    w->cmdOK->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir() + "Old.flst"));
    EXPECT_EQ(readAll(dir() + "Neue Liste ä.flst"), before);
    EXPECT_EQ(p.selectedNode()->text(0), "Neue Liste ä");
    EXPECT_EQ(p.SelectedListPath(), dir() + "Neue Liste ä.flst");
    EXPECT_EQ(p.listNameLabel()->text(), "Neue Liste ä");

    // The root has no properties.
    p.tree()->setCurrentItem(p.rootNode());
    p.RunCommand("Items List Properties");
    p.RunCommand("Rename Items List");
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Lists, ListsThatCannotBeWritten) {
    QDir().mkpath(dir());
    ASSERT_TRUE(WriteItemsListFile(dir() + "A.flst", {item("x.avi")}));
    ListsPanel p;
    p.OpenFirstList();
    ASSERT_EQ(p.grid()->RowCount(), 1);
    // The folder goes away behind the program's back: saving fails, says why, and the rows
    // stay as they are.
    ASSERT_TRUE(QDir(dir()).removeRecursively());
    p.grid()->SetCellText(1, ColumnKey::Time, "0:00:09");
    EXPECT_FALSE(p.SaveGridToFile());
    EXPECT_EQ(m_prompt->asked, QStringList{"The items list could not be saved: No such file or directory"});
    EXPECT_EQ(p.grid()->RowCount(), 1);
    EXPECT_EQ(p.grid()->CellText(1, ColumnKey::Time), "0:00:09");

    // A lists folder that cannot be made still gives one (file-less) new list.
    m_prompt->asked.clear();
    // A plain file named blocker sits where a folder is needed, so the items folder cannot be
    // made; the panel still shows one new list without asking anything, and only saving reports
    // "Not a directory".
    writeFile(m_home.file("blocker"));
    g_Options.General.sItemsMainDir = m_home.file("blocker/Main/");
    p.OpenFirstList();
    EXPECT_EQ(nodeTexts(p), QStringList{"New Items List 1"});
    EXPECT_EQ(p.grid()->RowCount(), 0);
    EXPECT_FALSE(p.emptyMessage()->isHidden());
    EXPECT_TRUE(m_prompt->asked.isEmpty());
    EXPECT_FALSE(p.SaveGridToFile());
    EXPECT_EQ(m_prompt->asked, QStringList{"The items list could not be saved: Not a directory"});
}

TEST_F(Lists, WhatAnotherProcessAddsStaysThroughTheWindowsChanges) {
    QDir().mkpath(dir());
    const std::vector<ItemRecord> items = {item("a.avi"), item("b.avi")};
    const QString list = dir() + "R.flst";
    ASSERT_TRUE(WriteItemsListFile(list, items));
    const QString clip1 = m_home.file("media/one.mp4"), clip2 = m_home.file("media/two.mp4");
    ASSERT_TRUE(test::MakeClip(clip1, 1));
    ASSERT_TRUE(QFile::copy(clip1, clip2));
    // Runs the command-line tool to add a clip to the list file and waits with no time limit; a
    // non-zero exit fails the test with the tool's error output.
    auto cliAdd = [&](const QString& clip) {
        QProcess cli;
        cli.start(RB_CLI, {"list", "add", list, clip});
        cli.waitForFinished(-1);
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    };
    auto sources = [](const std::vector<ItemRecord>& rows) {
        QStringList out;
        for (const ItemRecord& r : rows)
            out << QFileInfo(r.Source).fileName();
        return out.join(',');
    };

    ListsPanel p;
    p.OpenFirstList();
    cGrid* g = p.grid();
    ASSERT_EQ(g->RowCount(), 2);
    // The spy is made after the first open, so it counts only the loads that follow.
    QSignalSpy loaded(&p, &ListsPanel::ListLoaded);

    // The command adds while the window shows the list; the window moves a row before it has
    // heard of the change.
    cliAdd(clip1);
    g->SetCurrentRow(2);
    g->ReplaceRow(-1);
    ASSERT_TRUE(p.SaveGridToFile());
    EXPECT_EQ(sources(ReadItemsListFile(list).items), "b.avi,a.avi,one.mp4");
    EXPECT_EQ(sources(g->Rows()), "b.avi,a.avi,one.mp4");
    EXPECT_EQ(g->CurrentRow(), 1); // the moved row stays the current one
    EXPECT_EQ(loaded.count(), 1);

    // Told by the file watcher, the window shows the next add at once; its own next change
    // (a mark) keeps it.
    cliAdd(clip2);
    // Processing events lets the panel hear of the change and show the second add, announcing one
    // more load.
    QCoreApplication::processEvents();
    EXPECT_EQ(sources(g->Rows()), "b.avi,a.avi,one.mp4,two.mp4");
    EXPECT_EQ(loaded.count(), 2);
    // Clearing the Inc mark of row 1 is saved without losing either record the tool added.
    g->SetCellIcon(1, ColInc, 0);
    ASSERT_TRUE(p.SaveGridToFile());
    const std::vector<ItemRecord> saved = ReadItemsListFile(list).items;
    EXPECT_EQ(sources(saved), "b.avi,a.avi,one.mp4,two.mp4");
    EXPECT_EQ(saved.at(0).Inc, "0");
    EXPECT_TRUE(m_prompt->asked.isEmpty());
}

TEST_F(Lists, TheTreeFollowsListsMadeAndRemovedByAnotherProcess) {
    QDir().mkpath(dir());
    writeFile(dir() + "B.flst");
    writeFile(dir() + "D.flst");
    writeFile(dir() + "F.flst");
    QDir().mkpath(m_home.file("media"));
    const QString clip = m_home.file("media/one.mp4");
    ASSERT_TRUE(test::MakeClip(clip, 1));
    ListsPanel p;
    p.OpenFirstList();
    ASSERT_EQ(nodeTexts(p), (QStringList{"B", "D", "F"}));
    p.tree()->setCurrentItem(p.rootNode()->child(1)); // D is open

    // The command makes two lists while the window shows the tree: they come in, in name
    // order; a file that is no list does not.
    for (const char* name : {"C.flst", "A.flst"}) {
        QProcess cli;
        cli.start(RB_CLI, {"list", "add", dir() + name, clip});
        cli.waitForFinished(-1);
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    }
    writeFile(dir() + "notes.txt");
    QCoreApplication::processEvents();
    EXPECT_EQ(nodeTexts(p), (QStringList{"A", "B", "C", "D", "F"}));
    EXPECT_EQ(p.SelectedListPath(), dir() + "D.flst");
    // A new list opens like any other.
    p.tree()->setCurrentItem(p.rootNode()->child(2));
    EXPECT_EQ(p.grid()->RowCount(), 1);
    EXPECT_EQ(p.listNameLabel()->text(), "C");

    // Lists removed behind the window's back go, all but the open one, which its next save
    // brings back.
    ASSERT_TRUE(QFile::remove(dir() + "F.flst"));
    ASSERT_TRUE(QFile::remove(dir() + "C.flst"));
    QCoreApplication::processEvents();
    EXPECT_EQ(nodeTexts(p), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(p.SelectedListPath(), dir() + "C.flst");
    ASSERT_TRUE(p.SaveGridToFile());
    EXPECT_EQ(ReadItemsListFile(dir() + "C.flst").items.size(), 1u);
    EXPECT_TRUE(m_prompt->asked.isEmpty());
}

TEST_F(Lists, AListTooLargeToReadIsSaidAndNeverSavedOver) {
    QDir().mkpath(dir());
    const QString list = dir() + "Big.flst";
    // 4 GiB written as a sparse file by resizing, so no data is stored; 4 * 1024 * 1024 * 1024
    // bytes is the 4096 MB in the message, against the 256 MB a list file may hold.
    const qint64 size = 4LL * 1024 * 1024 * 1024;
    {
        QFile f(list); // sparse
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    ListsPanel p;
    p.OpenFirstList();
    EXPECT_EQ(p.grid()->RowCount(), 0);
    ASSERT_EQ(m_prompt->asked.size(), 1);
    EXPECT_EQ(m_prompt->asked[0],
              "The items list 'Big' cannot be read: File too large for an items list (4096 MB; "
              "a list file holds at most 256 MB).\r\n" +
                  list);
    // A row added to the unreadable list is not saved, and the big file keeps its size.
    p.grid()->AppendRow(item("x.avi"));
    EXPECT_FALSE(p.SaveGridToFile());
    EXPECT_EQ(QFileInfo(list).size(), size);
}

TEST_F(Lists, TreePanelFollowsTheEdition) {
    {
        ListsPanel p;
        // In the default edition the tree pane is hidden, yet the tree is built and a list opened.
        EXPECT_TRUE(p.treePane()->isHidden());
        p.OpenFirstList(); // built and working while hidden
        EXPECT_EQ(nodeTexts(p), QStringList{"New Items List 1"});
    }
    // The "full" edition shows the tree pane and its toolbar, whose actions are checked by tooltip
    // with separators as "|".
    qputenv("REELBATCH_EDITION", "full");
    InitIdentity();
    ListsPanel p;
    EXPECT_FALSE(p.treePane()->isHidden());
    QStringList keys;
    for (QAction* a : p.projectsToolbar()->actions())
        keys << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
    EXPECT_EQ(keys.join(','), "New Items List,Rename Items List,Remove Items List,|,Items List Properties");
    p.OpenFirstList();
    // The first toolbar action makes "New Items List 2" and selects its file.
    p.projectsToolbar()->actions().at(0)->trigger();
    EXPECT_EQ(nodeTexts(p), (QStringList{"New Items List 1", "New Items List 2"}));
    EXPECT_EQ(p.SelectedListPath(), dir() + "New Items List 2.flst");
}

TEST_F(Lists, GridSettingsAndProgress) {
    g_Options.View.bDisplayGridLine = true;
    g_Options.View.bDisplayGridHotTrack = true;
    g_Options.View.lAppColor = 0x0000ff; // red
    QDir().mkpath(dir());
    ASSERT_TRUE(WriteItemsListFile(dir() + "A.flst", {item("x.avi"), item("y.avi")}));
    ListsPanel p;
    p.OpenFirstList();
    cGrid* g = p.grid();
    EXPECT_TRUE(g->showGrid());
    EXPECT_TRUE(g->HoverTracking());
    // With these view options the grid draws lines, tracks the hovered row, uses rows 28 pixels
    // high and allows extended selection.
    EXPECT_EQ(g->rowHeight(0), 28);
    EXPECT_EQ(g->selectionMode(), QAbstractItemView::ExtendedSelection);
    QStringList shown;
    for (int c = 0; c < g->ColumnCount(); ++c)
        if (!g->isColumnHidden(c))
            shown << QString("%1:%2").arg(ItemColumns()[c].caption).arg(g->columnWidth(c));
    // Each visible column's caption with its width; hidden columns are left out.
    EXPECT_EQ(shown.join(','), "Type:40,File Name:120,Time:60,Size:60,Range:120,Progress:120");

    // 45.6 shows as "46%" in the Progress column while COL_PERCENT holds the fraction 0.456; 0
    // shows only "%", and "Error." with false sets the fraction to "0".
    g->DrowProgress(1, "45.6", true);
    EXPECT_EQ(g->CellText(1, ColumnKey::Progress), "46%");
    EXPECT_EQ(g->CellText(1, ColumnKey::COL_PERCENT), "0.456");
    g->DrowProgress(2, "0", true);
    EXPECT_EQ(g->CellText(2, ColumnKey::Progress), "%");
    g->DrowProgress(2, "Error.", false);
    EXPECT_EQ(g->CellText(2, ColumnKey::COL_PERCENT), "0");

    // The bar of row 1 reaches about half the cell, red at its right end, white beyond.
    p.resize(900, 300);
    p.show();
    QApplication::processEvents();
    g->DrowProgress(1, "50", true);
    g->clearSelection();
    const QImage shot = g->viewport()->grab().toImage();
    const QRect cell = g->visualRect(g->model()->index(0, ColProgress - 1));
    const QRect bar = ItemsGridDelegate::BarRect(ItemsGridDelegate::BarFrame(cell), 0.5);
    // At half, the bar takes half of the cell width less 4, rounded up: a 120-pixel cell gives
    // (116 + 1) / 2 = 58 pixels.
    EXPECT_EQ(bar.width(), (cell.width() - 4 + 1) / 2);
    const QColor inBar = shot.pixelColor(bar.right() - 1, bar.top() + 3);
    const QColor past = shot.pixelColor(bar.right() + 8, bar.top() + 3);
    EXPECT_GT(inBar.red(), 200);
    EXPECT_LT(inBar.green(), 60);
    EXPECT_EQ(past, QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(ItemsGridDelegate::BarFrame(cell).topLeft()), QColor(Qt::black));
}

// The width the grid's own delegate asks for to show a column's texts whole.
struct ColumnNeeds : cGrid {
    static int of(const cGrid* g, int column) { return (g->*(&ColumnNeeds::sizeHintForColumn))(column); }
};

TEST_F(Lists, TheRangeColumnShowsARangeByTimeWhole) {
    QDir().mkpath(dir());
    ItemRecord r = item("x.avi");
    r.RangeAll = "0";
    r.RangeStart = "2";
    r.RangeLen = "2";
    r.Range = "00:00:02 - 00:00:04";
    ASSERT_TRUE(WriteItemsListFile(dir() + "A.flst", {r, item("y.avi")}));
    ListsPanel p;
    p.OpenFirstList();
    cGrid* g = p.grid();
    p.show();
    // Wide and narrow: the range fits, and the columns still fill the grid.
    for (int width : {1200, 700, 520}) {
        SCOPED_TRACE(width);
        p.resize(width, 300);
        QApplication::processEvents();
        EXPECT_GE(g->columnWidth(ColRange - 1), ColumnNeeds::of(g, ColRange - 1));
        int sum = 0;
        for (int c = 0; c < g->ColumnCount(); ++c)
            if (!g->isColumnHidden(c)) sum += g->columnWidth(c);
        EXPECT_NEAR(sum, g->viewport()->width(), 1);
    }
}

TEST_F(Lists, ManyRowsAreAddedAtOnce) {
    ListsPanel p;
    cGrid* g = p.grid();
    // AppendRows must insert all ten thousand rows with a single rowsInserted signal.
    QSignalSpy inserted(g->model(), &QAbstractItemModel::rowsInserted);
    std::vector<ItemRecord> rows(10000, ItemRecord::NewItem());
    g->AppendRows(rows);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(g->RowCount(), 10000);
    // Setting a cell one row past the end appends that row, by text here and by icon below.
    g->SetCellText(10001, ColumnKey::File, "appended");
    EXPECT_EQ(g->RowCount(), 10001);
    EXPECT_EQ(g->CellText(10001, ColFile), "appended");
    g->SetCell(10002, ColType, QString(), 3);
    EXPECT_EQ(g->RowCount(), 10002);
    const GridCell cell = g->CellAt(10002, ColType);
    EXPECT_EQ(cell.IconNo, 3);
    EXPECT_EQ(cell.Content, "");
    // Row 1 holds a new item's progress cell: its draw flags and the text "Ready.".
    EXPECT_EQ(g->CellAt(1, ColProgress).DrawFlags, 32801);
    EXPECT_EQ(g->CellAt(1, ColProgress).Content, "Ready.");
    g->DeleteRow(10002);
    g->DeleteRow(1);
    EXPECT_EQ(g->RowCount(), 10000);
    // ClearAll drops every row but keeps all 25 columns.
    g->ClearAll();
    EXPECT_EQ(g->RowCount(), 0);
    EXPECT_EQ(g->ColumnCount(), 25);
}

} // namespace
