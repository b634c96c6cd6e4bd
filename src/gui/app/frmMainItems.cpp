// The main window's items grid: adding, removing, moving and marking items, the current item's
// properties, and the item count and total time in the status bar.
#include "frmMain.h"

#include "core/files/DialogResult.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmItemProperties.h"
#include "gui/lists/frmStat.h"
#include "gui/play/PlayerPanel.h"
#include "gui/widgets/CommDialog.h"

#include <QCursor>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace rb::gui {

// Grid rows are numbered from 1. A current row below 1 means no row is current, and the source is
// then an empty string.
QString frmMain::currentSource() const {
    const int row = grid()->CurrentRow();
    return row >= 1 ? grid()->CellText(row, ColumnKey::COL_SOURCE) : QString();
}

int frmMain::totalSeconds() const {
    // Rows 1 through RowCount inclusive are read, and each Time cell is converted to seconds and
    // added to the total.
    int total = 0;
    for (int r = 1; r <= grid()->RowCount(); ++r)
        total += TimeTextToSeconds(grid()->CellText(r, QStringLiteral("Time")));
    return total;
}

QString frmMain::TotalTimeText() const {
    QString text = SecondsAsTimeString(totalSeconds());
    // The status bar shows the hours with two digits at least: 01:02:05, 10:00:00.
    if (text.size() < 8) text.prepend(QLatin1Char('0'));
    return text;
}

void frmMain::DisplayGridInfoStatusBar() {
    m_status[0]->setText(QString::number(grid()->RowCount()) + QStringLiteral(" Items."));
    m_status[1]->setText(QStringLiteral("Total Time Length: ") + TotalTimeText());
}

// Panels are numbered 1 to 3 for m_status[0] to m_status[2]; any other number gives an empty
// string.
QString frmMain::statusText(int panel) const {
    return panel >= 1 && panel <= 3 ? m_status[panel - 1]->text() : QString();
}

// The last shown row and file are cached. Unless forced, the refresh is skipped only when both
// match and a row is current; with no current row (0) it always refreshes. A selection move within
// row 3 repaints nothing. An edit in the properties dialog calls this forced, because the row
// number stays 3 while its cells change.
void frmMain::GetFileInfoToGridInfo(bool bDoItAnyWay) {
    cGrid* g = grid();
    const int row = g->CurrentRow();
    const QString file = row >= 1 ? g->CellText(row, QStringLiteral("File")) : QString();
    if (!bDoItAnyWay && row == m_infoRow && file == m_infoFile && row >= 1) return;
    m_infoRow = row;
    m_infoFile = file;
    m_cGridInfo->ShowItem(*g, row);
}

void frmMain::ShowItemProperties(const QString& tab) {
    cGrid* g = grid();
    if (g->RowCount() == 0) return;
    // With no current row, the first row becomes current, so the dialog opens on an item.
    if (g->CurrentRow() < 1) g->SetCurrentRow(1);
    // The dialog gets the grid and a callback that saves the list file through m_lists.
    frmItemProperties dlg(
        g, [this] { return m_lists->SaveGridToFile(); }, this);
    if (!tab.isEmpty()) dlg.SelectTab(tab);
    dlg.exec();
    DisplayGridInfoStatusBar();
    GetFileInfoToGridInfo(true);
}

// Returns true at once when rows exist. Otherwise it shows a message, opens the add dialog, and
// returns true only if that added at least one row.
bool frmMain::CheckListNotEmpty() {
    if (grid()->RowCount() > 0) return true;
    MsgBox(QStringLiteral("The video files list is empty.") + QString(48, QLatin1Char(' ')));
    AddLocalFiles();
    return grid()->RowCount() > 0;
}

void frmMain::moveRow(const QString& key) {
    cGrid* g = grid();
    const int n = g->RowCount();
    if (n < 1) return;
    // No current row counts as row 1.
    const int s = qMax(1, g->CurrentRow());
    int move = 0;
    // move is an offset passed to ReplaceRow. With 5 rows and row 4 current, Up gives -1, Down +1,
    // To First -3 and To Last +1. At the edges it stays 0: Up at row 1, Down or To Last at row 5,
    // and To First at row 1 (1 - 1) or with a single row.
    if (key == QLatin1String("Move Up") && s >= 2)
        move = -1;
    else if (key == QLatin1String("Move Down") && s < n)
        move = 1;
    else if (key == QLatin1String("Move To First") && n >= 2)
        move = 1 - s;
    else if (key == QLatin1String("Move To Last") && n > 1 && s < n)
        move = n - s;
    if (move != 0) g->ReplaceRow(move);
    // The list is saved and the information refreshed unforced even when nothing moved.
    m_lists->SaveGridToFile();
    GetFileInfoToGridInfo(false);
}

bool frmMain::AnyItemMarked() const {
    return grid()->list()->anyMarked();
}

void frmMain::SetAllMarks(bool markAll) {
    grid()->list()->setAllMarks(markAll);
    m_lists->SaveGridToFile();
}

void frmMain::toggleMarkAt(int row) {
    cGrid* g = grid();
    if (row < 1 || row > g->RowCount()) return;
    // The mark lives in column 1's icon: 1 turns to 0 and any other value turns to 1. The list
    // file is saved after each toggle.
    g->SetCellIcon(row, 1, g->CellIcon(row, 1) == 1 ? 0 : 1);
    m_lists->SaveGridToFile();
}

void frmMain::onGridMouse(int button) {
    cGrid* g = grid();
    // Button 2 opens the files list pop-up, and only over a non-empty grid. Any other button
    // toggles the current row's mark when the current column is 1.
    if (button == 2) {
        if (g->RowCount() > 0) m_popups.value(QStringLiteral("mnuFilesList"))->popup(QCursor::pos());
        return;
    }
    if (g->CurrentColumn() == 1) toggleMarkAt(g->CurrentRow());
}

void frmMain::RemoveSelectedItems() {
    cGrid* g = grid();
    // Redraw is off while rows go and comes back on after the deletes.
    g->DrawingOn(false);
    // The item that plays stops before it goes (any of the rows removed, not only the
    // current one).
    const QString playing = m_player->g_sVideoFileToPlay();
    if (!playing.isEmpty() && g->RowCount() > 0)
        for (int row : g->SelectedRows())
            if (g->CellText(row, ColumnKey::COL_SOURCE) == playing) {
                PlayStop();
                break;
            }
    // Each delete moves later rows up by one, so the index is shifted back by the count removed.
    // With rows 2 and 3 of 4 selected, i=2 deletes row 2, i=3 deletes row 2 again (old row 3), and
    // i=4 checks row 2 (old row 4).
    int removed = 0;
    const int n = g->RowCount();
    for (int i = 1; i <= n; ++i) {
        const int row = i - removed;
        if (g->IsRowSelected(row)) {
            g->DeleteRow(row);
            ++removed;
        }
    }
    if (g->RowCount() > 0 && g->CurrentRow() >= 1) g->SetCurrentRow(g->CurrentRow());
    g->DrawingOn(true);
    DisplayGridInfoStatusBar();
    m_status[2]->setText(QStringLiteral("Ready."));
    GetFileInfoToGridInfo(true);
    // The list file is written only when at least one row went.
    if (removed > 0) m_lists->SaveGridToFile();
    m_lists->RefreshEmptyMessage();
}

void frmMain::AddLocalFiles() {
    // The user sees the list the files will go to while choosing them.
    m_lists->EnsureListOpen();
    // The dialog request is a reference from Request(); its title, filter and initial folder are
    // set again on every call before the dialog opens.
    DialogRequest& req = Request();
    req.title = QStringLiteral("Add all supported media files");
    req.filter = SupportedFormatPairs();
    req.initialDir.clear();
    const DialogResult r = ShowOpenDialog(this, true);
    if (r.cancelled) return;
    QStringList paths;
    // A dialog result with no folder joins the names to "/".
    const QString folder = r.folder.isEmpty() ? QStringLiteral("/") : WithTrailingSlash(r.folder);
    for (const QString& name : r.names) {
        if (name.isEmpty()) continue;
        const QFileInfo fi(folder + name);
        // Only existing regular files larger than zero bytes go on, as absolute paths. Empty
        // names, folders and zero-byte files are dropped.
        if (fi.isFile() && fi.size() > 0) paths << fi.absoluteFilePath();
    }
    AddVideoFilesToList(paths);
}

void frmMain::AddVideoFilesToList(const QStringList& paths) {
    // An empty list returns before any list is opened.
    if (paths.isEmpty()) return;
    // Items live in a list file: with the root of the tree selected, the first list opens
    // (or a new one is made) before anything is added.
    if (!m_lists->EnsureListOpen()) return;
    m_status[2]->setText(QStringLiteral("Adding..."));
    // The namespace qualifier calls the free function gui::AddVideoFilesToList; unqualified, the
    // name would resolve to this member.
    gui::AddVideoFilesToList(paths, grid(), this);
    m_lists->SaveGridToFile();
    DisplayGridInfoStatusBar();
    GetFileInfoToGridInfo(true);
    m_status[2]->setText(QStringLiteral("Ready."));
    m_lists->RefreshEmptyMessage();
    // The main window is brought back to the front after the files are added.
    activateWindow();
}

} // namespace rb::gui
