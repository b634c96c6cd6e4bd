// The item properties window over the real main window: the range and its refusals, the
// size presets, back and next with the question before an edit is left, the time pickers'
// bound, the tags, and the ways the main window opens it.
#include "gui/lists/frmItemProperties.h"
#include "core/lists/ItemsListFile.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmMain.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/LinkLabel.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

// Lets googletest print QString values in failure messages as quoted UTF-8 text rather than as raw
// bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Stands in for the desktop's file opener: once registered with QDesktopServices as the "file"
// handler it receives each URL, and the test reads the local paths from files instead of launching
// a player. Q_OBJECT gives it the slot that is called by name; the moc include at the end of the
// file provides that code.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    // The handler is invoked by the slot name "open" passed to setUrlHandler, so this name and
    // that string must stay the same.
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

namespace {

// Drops every desktop notification, so the tests show nothing on screen outside their own windows.
class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// The refusal messages end in nine spaces; expected texts append this so the comparison is exact.
const QString kNine(9, ' ');

// Runs `fn` on the item properties window once it shows modally, then closes it.
struct ModalLook {
    // Filled in once the dialog is caught: its current tab name and window title, and its lItem as
    // the row; seen stays false if no item properties window showed modally.
    QString tab, title;
    int row = 0;
    bool seen = false;
};
// The zero-interval timer fires on each pass of any event loop, including the nested loop a modal
// exec() runs, so it can catch the dialog while the code that opened it is still blocked. The
// caller must keep the returned timer alive until the dialog has come and gone; look is captured
// by reference and must outlive it too.
std::unique_ptr<QTimer> lookAtModal(ModalLook& look, std::function<void(frmItemProperties*)> fn = {}) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(0);
    QTimer* p = poll.get();
    QObject::connect(p, &QTimer::timeout, [p, &look, fn] {
        // activeModalWidget is null until a dialog runs modally, and the cast ignores any modal
        // widget that is not an item properties window.
        if (auto* d = qobject_cast<frmItemProperties*>(QApplication::activeModalWidget())) {
            // Stopping first keeps later ticks from reading the same dialog again or one that is
            // already closed.
            p->stop();
            look.seen = true;
            look.tab = d->CurrentTab();
            look.title = d->windowTitle();
            look.row = d->lItem;
            if (fn) fn(d);
            // fn may already have closed the dialog, for example through OK; rejecting only a
            // visible one ends its exec() so the opening call returns.
            if (d->isVisible()) d->reject();
        }
    });
    p->start();
    return poll;
}

// Each test runs over a shown main window in a temporary home; setRows replaces the grid's rows
// and saves them, and stored reads a row back from the saved list file.
class ItemProperties : public ::testing::Test {
protected:
    test::TempHome home;
    // Every prompt goes to this scripted service: tests read the messages from asked and queue
    // answers with push before the click that asks.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::unique_ptr<frmMain> w;
    QString media;

    // The prompt and notifier are set before the main window is built, so anything it asks or
    // announces while loading reaches the fakes.
    void SetUp() override {
        SetPromptService(prompt);
        SetNotifier(std::make_shared<QuietDesktop>());
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        w = std::make_unique<frmMain>();
        w->LoadWindow();
        w->show();
        media = home.file("clip.mp4");
        // Every row uses this clip as its source, so the test stops here if it cannot be made.
        ASSERT_TRUE(test::MakeClip(media, 1));
    }
    // Closing without asking keeps a save question from waiting on a prompt; the services are
    // cleared only after the window is gone, and AppExiting is reset so the next test starts with
    // the flag clear.
    void TearDown() override {
        w->CloseWithoutAsking();
        w.reset();
        SetPromptService(nullptr);
        SetNotifier(nullptr);
        AppExiting = false;
    }
    cGrid* grid() { return w->grid(); }
    // Rows of ten minutes each, named as given, their range a size limit of 350 MB.
    void setRows(const QStringList& names) {
        std::vector<ItemRecord> rows;
        for (const QString& n : names) {
            ItemRecord r = ItemRecord::NewItem();
            r.ItemName = n;
            r.Source = media;
            r.Time = "0:10:00";
            r.VidCodec = "H.264";
            r.AudChannels = "2";
            // RangeAll "0" with RangeMB "350" is the by-size form; Range carries the matching text
            // "350 MB" shown in the grid.
            r.RangeAll = "0";
            r.RangeMB = "350";
            r.Range = "350 MB";
            r.TagTitle = "t-" + n;
            rows.push_back(r);
        }
        grid()->SetRows(rows);
        // Row 1 becomes current, so a window opened now starts on it; saving makes the file match
        // the grid, which stored relies on.
        grid()->SetCurrentRow(1);
        ASSERT_TRUE(w->lists()->SaveGridToFile());
    }
    // Builds the window on the grid with a save callback that writes the grid to the selected list
    // file; it is shown non-modally so a test can drive its controls directly.
    std::unique_ptr<frmItemProperties> open() {
        auto d = std::make_unique<frmItemProperties>(
            grid(), [this] { return w->lists()->SaveGridToFile(); }, w.get());
        d->show();
        return d;
    }
    // Grid rows count from 1 and the file's items from 0, hence row - 1; at throws for a row the
    // file does not hold.
    ItemRecord stored(int row) { return ReadItemsListFile(w->lists()->SelectedListPath()).items.at(size_t(row - 1)); }
};

} // namespace

TEST_F(ItemProperties, RangesAppliedAndRefused) {
    // Each case enters a range through the window and clicks OK: an empty refusal means the range
    // is applied and the five fields must match, otherwise the given message must be the only
    // question asked.
    const struct {
        const char* name;
        std::function<void(frmItemProperties*)> enter;
        QString refusal; // empty: applied
        QString range, start, length, mb, all;
    } cases[] = {
        {"a stretch by time",
         [](frmItemProperties* d) {
             d->ptnConvertByTime->click();
             d->dtStartAfter->setTime(QTime(0, 1, 30));
             d->dtUntil->setTime(QTime(0, 5, 0));
         },
         "", "00:01:30 - 00:05:00", "90", "210", "", "0"},
        {"equal times",
         [](frmItemProperties* d) {
             d->ptnConvertByTime->click();
             d->dtStartAfter->setTime(QTime(0, 2, 0));
             d->dtUntil->setTime(QTime(0, 2, 0));
         },
         "'Start after' field is more or an equel to the 'Until' field." + kNine, {}, {}, {}, {}, {}},
        {"the 700 MB CD preset",
         [](frmItemProperties* d) {
             d->ptnConvertBySize->click();
             // Index 2 is "700 MB CD" in the preset order checked in the time pickers test;
             // activated is emitted by hand because setCurrentIndex only raises
             // currentIndexChanged, and the preset fills in 718.
             d->cboFileSize->setCurrentIndex(2);
             emit d->cboFileSize->activated(2);
             EXPECT_EQ(d->txtFileSizeLimit->text(), "718");
         },
         "", "718 MB", "", "", "718", "0"},
        {"the largest limit",
         [](frmItemProperties* d) {
             d->ptnConvertBySize->click();
             // 8616 is the highest limit accepted; the next case shows 8617 is refused as too
             // long.
             d->txtFileSizeLimit->setText("8616");
         },
         "", "8616 MB", "", "", "8616", "0"},
        {"one more",
         [](frmItemProperties* d) {
             d->ptnConvertBySize->click();
             d->txtFileSizeLimit->setText("8617");
         },
         "'File size limit (MB)' field is to long." + kNine, {}, {}, {}, {}, {}},
        {"no number",
         [](frmItemProperties* d) {
             d->ptnConvertBySize->click();
             d->txtFileSizeLimit->setText("700 MB");
         },
         "'File size limit (MB)' field must be a number." + kNine, {}, {}, {}, {}, {}},
        {"nothing",
         [](frmItemProperties* d) {
             d->ptnConvertBySize->click();
             d->txtFileSizeLimit->clear();
         },
         "'File size limit (MB)' field is empty." + kNine, {}, {}, {}, {}, {}},
        {"the whole file", [](frmItemProperties* d) { d->ptnAllFile->click(); }, "", "All", "", "", "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh rows for each case, so a case never sees what the one before applied or refused.
        setRows({"a.mp4", "b.mp4"});
        const ItemRecord before = grid()->Row(1);
        prompt->asked.clear();
        auto d = open();
        c.enter(d.get());
        // Any of these entries counts as a change and turns Apply on.
        EXPECT_TRUE(d->cmdApply->isEnabled());
        QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(prompt->asked.isEmpty());
            EXPECT_FALSE(d->isVisible());
            // Checked twice, so the change must have reached both the grid and the saved list
            // file.
            for (const ItemRecord& r : {grid()->Row(1), stored(1)}) { // in the grid and in the file
                EXPECT_EQ(r.Range, c.range);
                EXPECT_EQ(r.RangeStart, c.start);
                EXPECT_EQ(r.RangeLen, c.length);
                EXPECT_EQ(r.RangeMB, c.mb);
                EXPECT_EQ(r.RangeAll, c.all);
            }
        } else {
            // Said, the window stays, and the item is as it was: still 350 MB.
            EXPECT_EQ(prompt->asked, QStringList{c.refusal});
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(d->cmdApply->isEnabled());
            EXPECT_EQ(grid()->Row(1), before);
            EXPECT_EQ(stored(1), before);
        }
        // Only the current row is edited; the second row keeps its range in every case.
        EXPECT_EQ(grid()->Row(2).Range, "350 MB");
    }
}

TEST_F(ItemProperties, BackAndNextWalkTheItems) {
    // Forty-one characters, one past the forty the file name label shows before it cuts the name
    // and adds "...".
    const QString name41 = QString(37, 'n') + ".mp4";
    ASSERT_EQ(name41.size(), 41);
    setRows({"first.mp4", name41, "last.mp4"});
    auto d = open();
    EXPECT_EQ(d->windowTitle(), "first.mp4");
    EXPECT_FALSE(d->cmdBack->isEnabled());
    EXPECT_TRUE(d->cmdNext->isEnabled());
    EXPECT_FALSE(d->cmdApply->isEnabled());
    EXPECT_EQ(d->cmdBack->toolTip(), "Previous item");
    EXPECT_EQ(d->cmdNext->toolTip(), "Next item");
    // The information tab shows the row's cells.
    EXPECT_EQ(d->lblTotalTime->text(), "0:10:00");
    EXPECT_EQ(d->lblVideoCodec->text(), "H.264");
    // The stored channel count "2" is shown as STEREO.
    EXPECT_EQ(d->lblAudioChannels->text(), "STEREO");
    // The Until picker starts at the item's total time of ten minutes.
    EXPECT_EQ(d->dtUntil->time(), QTime(0, 10, 0));
    EXPECT_TRUE(d->ptnConvertBySize->isChecked());
    EXPECT_EQ(d->txtFileSizeLimit->text(), "350");
    EXPECT_EQ(d->txtIDvTitle->text(), "t-first.mp4");

    // A title typed in, then next: asked, and Yes keeps it.
    d->txtIDvTitle->setFocus();
    QTest::keyClicks(d->txtIDvTitle, " (kept)");
    EXPECT_TRUE(d->cmdApply->isEnabled());
    // The answer is queued before the click, because the save question is asked while the click is
    // handled.
    prompt->push(PromptAnswer::Yes);
    QTest::mouseClick(d->cmdNext, Qt::LeftButton);
    // The save question ends in twenty-seven spaces.
    EXPECT_EQ(prompt->asked, QStringList{"Save changes?" + QString(27, ' ')});
    EXPECT_EQ(grid()->Row(1).TagTitle, "t-first.mp4 (kept)");
    EXPECT_EQ(stored(1).TagTitle, "t-first.mp4 (kept)");
    // After saving and moving on, nothing is unsaved, so Apply is off again.
    EXPECT_FALSE(d->cmdApply->isEnabled());
    // The middle row, which is also the grid's current row now.
    EXPECT_EQ(d->lItem, 2);
    EXPECT_EQ(grid()->CurrentRow(), 2);
    EXPECT_TRUE(d->cmdBack->isEnabled());
    EXPECT_TRUE(d->cmdNext->isEnabled());
    // The label shows the first forty characters and "..."; the title keeps the whole name.
    EXPECT_EQ(d->lblFileName->text(), name41.left(40) + "...");
    EXPECT_EQ(d->windowTitle(), name41);

    // An author typed in, then back: No leaves the row as it was.
    QTest::keyClicks(d->txtIDvAuthor, "someone");
    prompt->asked.clear();
    prompt->push(PromptAnswer::No);
    // No drops the typed author but still moves, so row 2 keeps an empty author and the window
    // shows row 1.
    QTest::mouseClick(d->cmdBack, Qt::LeftButton);
    EXPECT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(grid()->Row(2).TagAuth, "");
    EXPECT_EQ(d->lItem, 1);

    // To the last row: next is off there.
    d->cmdApply->setEnabled(false);
    QTest::mouseClick(d->cmdNext, Qt::LeftButton);
    QTest::mouseClick(d->cmdNext, Qt::LeftButton);
    EXPECT_EQ(d->lItem, 3);
    EXPECT_TRUE(d->cmdBack->isEnabled());
    EXPECT_FALSE(d->cmdNext->isEnabled());
    EXPECT_EQ(d->windowTitle(), "last.mp4");
    // The window goes before the rows are replaced under it.
    d.reset();

    // A single row: neither.
    setRows({"only.mp4"});
    d = open();
    EXPECT_FALSE(d->cmdBack->isEnabled());
    EXPECT_FALSE(d->cmdNext->isEnabled());
    EXPECT_EQ(d->lblFileName->text(), "only.mp4");
}

TEST_F(ItemProperties, OpensCentredAndShowsEachItemsOwnSizeLimit) {
    setRows({"size.mp4", "all.mp4", "time.mp4"});
    // Rows 2 and 3 are changed in the grid only: row 2 to the whole file, row 3 to a stretch from
    // 10 s lasting 20 s, each with no size limit.
    ItemRecord r = grid()->Row(2);
    r.RangeAll = "1";
    r.RangeMB.clear();
    r.Range = "All";
    grid()->SetRow(2, r);
    r = grid()->Row(3);
    r.RangeAll = "0";
    r.RangeMB.clear();
    r.RangeStart = "10";
    r.RangeLen = "20";
    r.Range = "00:00:10 - 00:00:30";
    grid()->SetRow(3, r);
    const QRect screen = w->screen()->availableGeometry();
    // The main window is inset within the screen, so centring on it is not the same as centring on
    // the screen.
    w->setGeometry(screen.adjusted(20, 20, -20, -20));
    QApplication::processEvents();

    auto d = open();
    // The dialog must open centred on the main window, within two pixels in all.
    EXPECT_LE((d->frameGeometry().center() - w->frameGeometry().center()).manhattanLength(), 2)
        << d->frameGeometry().center().x() << "," << d->frameGeometry().center().y();
    const struct {
        const char* name;
        QRadioButton* option;
        QString size;
    } rows[] = {
        {"size", d->ptnConvertBySize, "350"}, {"all", d->ptnAllFile, ""}, {"time", d->ptnConvertByTime, ""}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        if (i > 0) QTest::mouseClick(d->cmdNext, Qt::LeftButton);
        EXPECT_TRUE(rows[i].option->isChecked());
        EXPECT_EQ(d->txtFileSizeLimit->text(), rows[i].size);
    }
    QTest::mouseClick(d->cmdBack, Qt::LeftButton);
    QTest::mouseClick(d->cmdBack, Qt::LeftButton);
    EXPECT_EQ(d->txtFileSizeLimit->text(), "350");
    // Moving back to row 1 shows its 350 again, and moving without edits never asks to save.
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(ItemProperties, TimePickersStayWithinTheFileAndControlsFollowTheOption) {
    setRows({"a.mp4"});
    ItemRecord r = grid()->Row(1);
    r.RangeAll = "1";
    r.RangeMB.clear();
    r.Range = "All";
    grid()->SetRow(1, r);
    auto d = open();
    EXPECT_TRUE(d->ptnAllFile->isChecked());
    EXPECT_FALSE(d->cmdApply->isEnabled());
    // With the whole file chosen, every time and size control starts off.
    for (QWidget* c : std::initializer_list<QWidget*>{d->dtStartAfter, d->dtUntil, d->cmdGoTSoStart, d->cmdGoToEnd,
                                                       d->txtFileSizeLimit, d->cboFileSize})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    d->ptnConvertByTime->click();
    EXPECT_TRUE(d->dtStartAfter->isEnabled());
    EXPECT_TRUE(d->cmdGoToEnd->isEnabled());
    EXPECT_FALSE(d->txtFileSizeLimit->isEnabled());
    // Choosing another range option is itself a change and turns Apply on.
    EXPECT_TRUE(d->cmdApply->isEnabled());
    // Past the total time: held at it. The go-to buttons set the ends.
    d->dtUntil->setTime(QTime(0, 20, 0));
    EXPECT_EQ(d->dtUntil->time(), QTime(0, 10, 0));
    d->dtUntil->setTime(QTime(0, 3, 0));
    d->dtStartAfter->setTime(QTime(0, 1, 0));
    // After moving the ends inward, the two go-to buttons set them back to the file's end and
    // start.
    QTest::mouseClick(d->cmdGoToEnd, Qt::LeftButton);
    QTest::mouseClick(d->cmdGoTSoStart, Qt::LeftButton);
    EXPECT_EQ(d->dtUntil->time(), QTime(0, 10, 0));
    EXPECT_EQ(d->dtStartAfter->time(), QTime(0, 0, 0));
    d->ptnConvertBySize->click();
    EXPECT_FALSE(d->dtStartAfter->isEnabled());
    EXPECT_TRUE(d->txtFileSizeLimit->isEnabled());
    EXPECT_TRUE(d->cboFileSize->isEnabled());
    QStringList presets;
    for (int i = 0; i < d->cboFileSize->count(); ++i) presets << d->cboFileSize->itemText(i);
    // Index 2 here is the preset the first test picks to get 718.
    EXPECT_EQ(presets, (QStringList{"8.6 GB DVD-9", "4.3 GB DVD-5", "700 MB CD", "650 MB CD", "350 MB"}));

    // A stored stretch comes back into the pickers; Apply then Cancel keeps what was applied.
    d->ptnConvertByTime->click();
    d->dtStartAfter->setTime(QTime(0, 0, 10));
    d->dtUntil->setTime(QTime(0, 0, 40));
    QTest::keyClicks(d->txtIDvComment, "c");
    // Apply saves the stretch and the comment and turns itself off; the change made after it is
    // lost with Cancel.
    QTest::mouseClick(d->cmdApply, Qt::LeftButton);
    EXPECT_FALSE(d->cmdApply->isEnabled());
    d->dtUntil->setTime(QTime(0, 0, 50));
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(grid()->Row(1).Range, "00:00:10 - 00:00:40");
    EXPECT_EQ(grid()->Row(1).TagComment, "c");
    // A newly opened window reads the stored range back: the stretch from 10 s to 40 s returns to
    // the pickers.
    d = open();
    EXPECT_TRUE(d->ptnConvertByTime->isChecked());
    EXPECT_EQ(d->dtStartAfter->time(), QTime(0, 0, 10));
    EXPECT_EQ(d->dtUntil->time(), QTime(0, 0, 40));
}

TEST_F(ItemProperties, TheMainWindowOpensIt) {
    setRows({"a.mp4", "b.mp4", "c.mp4"});
    // The Edit menu and the item's edit menu.
    QStringList editMenu;
    // Separators are recorded as "-" so the menu's layout is checked along with its texts.
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == "&Edit")
            for (QAction* i : a->menu()->actions()) editMenu << (i->isSeparator() ? "-" : i->text());
    EXPECT_EQ(editMenu, (QStringList{"&Convert", "-", "&Info", "&Range"}));
    // The item's edit menu is looked up by its name and popped up by the top toolbar's Edit
    // button.
    QMenu* itemEdit = w->popup("mnuItemEdit");
    ASSERT_TRUE(itemEdit);
    QStringList items;
    for (QAction* a : itemEdit->actions()) items << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Information", "-", "Range To Convert", "IDv Tags", "-", "Edit Effects"}));
    auto* editButton = w->findChild<QToolButton*>("tlbrTopEdit");
    ASSERT_TRUE(editButton);
    QTest::mouseClick(editButton, Qt::LeftButton);
    EXPECT_TRUE(itemEdit->isVisible());
    // The effects items show only for an effects script.
    EXPECT_FALSE(itemEdit->actions().last()->isVisible());
    itemEdit->close();

    // A double click on the Range column of row 2: that row, on the range tab. Twice, on
    // another row and another column the second time.
    const struct {
        int row, column;
        const char* tab;
    } clicks[] = {{2, ColRange, "Range"}, {3, ColFile, "Information"}};
    // Each double click must open the window modally on the clicked row with the tab that matches
    // the clicked column, titled with the row's File text.
    for (const auto& c : clicks) {
        ModalLook look;
        auto watch = lookAtModal(look);
        // The view's model counts rows and columns from 0, the grid from 1, hence the minus ones.
        const QRect cell = grid()->visualRect(grid()->model()->index(c.row - 1, c.column - 1));
        // A single click first makes the cell current; the double click then opens the window, and
        // the watch catches it inside the nested loop the double click starts.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(look.seen);
        EXPECT_EQ(look.tab, c.tab);
        EXPECT_EQ(look.row, c.row);
        EXPECT_EQ(look.title, grid()->CellText(c.row, "File"));
    }

    // The commands, each applying through the window on the current row.
    const struct {
        const char* key;
        const char* tab;
    } commands[] = {{"IDv Tags", "IDv Tags"}, {"Range To Convert", "Range"}, {"Information", "Information"}};
    grid()->SetCurrentRow(1);
    for (const auto& c : commands) {
        ModalLook look;
        // Each command's window appends "+" to the author of row 1 and is confirmed with OK, which
        // saves, so after the three commands the stored author is "+++".
        auto watch = lookAtModal(look, [](frmItemProperties* d) {
            d->txtIDvAuthor->setText(d->txtIDvAuthor->text() + "+");
            d->cmdOK_Click();
        });
        w->m_cMenu_Click(c.key);
        ASSERT_TRUE(look.seen) << c.key;
        EXPECT_EQ(look.tab, c.tab);
    }
    EXPECT_EQ(stored(1).TagAuth, "+++");

    // The information panel's link, and the grid toolbar's Edit.
    for (const char* name : {"lblMoreInformation", "tlbrListRenameItem"}) {
        ModalLook look;
        auto watch = lookAtModal(look);
        if (auto* link = w->findChild<LinkLabel*>(name)) emit link->clicked();
        else w->findChild<QAction*>(name)->trigger();
        EXPECT_TRUE(look.seen) << name;
    }

    // The file name opens the item in the desktop's player.
    OpenedUrls opened;
    // While registered, file URLs go to opened's open slot instead of the desktop; it is unset at
    // once so no later URL reaches the object after it is gone.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    auto d = open();
    emit d->lblFileName->clicked();
    QDesktopServices::unsetUrlHandler("file");
    // Clicking the file name asks to open exactly the item's source clip.
    EXPECT_EQ(opened.files, QStringList{media});
    EXPECT_EQ(d->lblFileName->toolTip(), "Open file with the external player");

    // With no items nothing opens.
    d.reset();
    // With the grid cleared, neither command may open a window; processEvents gives the watch's
    // timer a chance to tick.
    grid()->ClearAll();
    ModalLook none;
    auto watch = lookAtModal(none);
    w->m_cMenu_Click("Information");
    w->m_cMenu_Click("Range");
    QApplication::processEvents();
    EXPECT_FALSE(none.seen);
}

#include "ItemPropertiesTest.moc"
