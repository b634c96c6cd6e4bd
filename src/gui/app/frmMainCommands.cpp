// Every command of the main window ends here, by the key its menu item, toolbar button or
// shortcut carries.
#include "frmMain.h"

#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/join/g_frmVideoJoiner.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/play/PlayerPanel.h"
#include "gui/split/g_frmVideoSplitter.h"
#include "gui/widgets/PathHistoryCombo.h"
#include "gui/widgets/WindowHelpers.h"

#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QUrl>

namespace rb::gui {

// Each branch compares key with fixed strings, and the first match runs. Several keys share a
// branch, usually a menu key paired with its "RC" key from a pop-up, so both behave alike. Keys
// arrive from addCommand's actions, both toolbars and the Delete and F2 shortcuts, so a key
// renamed there must be renamed here too.
void frmMain::m_cMenu_Click(const QString& key) {
    cGrid* g = grid();
    // The destination as typed becomes the newest of its history before a tool opens on it.
    const auto settleDestination = [this] {
        // The wait cursor set here is restored at the end of the lambda; a return added between
        // the two would leave it on the override cursor stack.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_txtToPath->setEditText(WithTrailingSlash(m_txtToPath->currentText()));
        RangeComboLast(m_txtToPath);
        // The edit text is read before FillCombInLast and written back after it, so whatever that
        // refill does to the items, the field ends showing the destination just ranked.
        const QString keep = m_txtToPath->currentText();
        FillCombInLast(m_txtToPath);
        m_txtToPath->setEditText(keep);
        QGuiApplication::restoreOverrideCursor();
    };
    if (key == QLatin1String("AddFile") || key == QLatin1String("RCAdd")) {
        if (g_Options.General.bOpenAddMenu)
            m_popups.value(QStringLiteral("mnuAddMenu"))->popup(QCursor::pos());
        else
            AddLocalFiles();
    } else if (key == QLatin1String("Remove") || key == QLatin1String("RCRemove")) {
        RemoveSelectedItems();
    } else if (key == QLatin1String("Exit")) {
        close();
    } else if (key == QLatin1String("AddFromLocal")) {
        AddLocalFiles();
    } else if (key == QLatin1String("Remove All")) {
        // An empty list returns before the question, so nothing is asked.
        if (g->RowCount() == 0) return;
        if (Ask(QStringLiteral("Remove all the items from the list?") + QString(43, QLatin1Char(' ')),
                PromptButtons::YesNo) != PromptAnswer::Yes)
            return;
        // Playback stops only when a file is loaded to play. Then the grid is cleared, the
        // now-empty list file is saved, and the status bar and information grid are refreshed with
        // force, since the current row number can stay the same while its item is gone.
        if (!m_player->g_sVideoFileToPlay().isEmpty()) PlayStop();
        g->ClearAll();
        m_lists->SaveGridToFile();
        DisplayGridInfoStatusBar();
        GetFileInfoToGridInfo(true);
        m_lists->RefreshEmptyMessage();
    } else if (key == QLatin1String("Edit") || key == QLatin1String("RCInformation")) {
        showItemEditMenu();
    } else if (key == QLatin1String("Information")) {
        ShowItemProperties();
    } else if (key == QLatin1String("Range To Convert") || key == QLatin1String("RCRange to convert")) {
        ShowItemProperties(QStringLiteral("Range"));
    } else if (key == QLatin1String("IDv Tags")) {
        ShowItemProperties(QStringLiteral("IDv Tags"));
    } else if (key == QLatin1String("Range")) {
        if (g->RowCount() > 0) ShowItemProperties();
    } else if (key == QLatin1String("Rename Item")) {
        if (g->RowCount() == 0) return;
        SetOnTop(this, false);
        // As a double click on the current cell.
        ShowItemProperties(g->CurrentColumn() == ColRange ? QStringLiteral("Range") : QString());
    } else if (key == QLatin1String("Play")) {
        // The external player: the desktop's own application for the file.
        if (g->RowCount() > 0) PlayerPanel::OpenInExternalPlayer(currentSource());
    } else if (key == QLatin1String("Move Up") || key == QLatin1String("Move Down") ||
               key == QLatin1String("Move To First") || key == QLatin1String("Move To Last")) {
        // moveRow takes the key itself and works out the offset from it.
        moveRow(key);
    } else if (key == QLatin1String("MarkUnmark All")) {
        if (g->RowCount() == 0) return;
        // One key toggles. If any item is marked, every mark is cleared; only when none is marked
        // are all of them marked. With 5 items and 1 marked, all 5 end unmarked.
        SetAllMarks(!AnyItemMarked());
    } else if (key == QLatin1String("Converter")) {
        // The destination history is settled before the list check, so it is updated even when the
        // list is empty. CheckListNotEmpty may open the add dialog, and the tool opens only if
        // rows exist afterwards. The tool then runs modal.
        settleDestination();
        if (!CheckListNotEmpty()) return;
        openConverter()->exec();
    } else if (key == QLatin1String("Joiner") || key == QLatin1String("Splitter")) {
        settleDestination();
        if (!CheckListNotEmpty()) return;
        if (key == QLatin1String("Joiner"))
            openJoiner()->exec();
        else
            openSplitter()->exec();
    } else if (key == QLatin1String("Audio Burner")) {
        // Unlike the converter, joiner and splitter, the burner opens modeless, and the
        // destination is not settled first.
        if (!CheckListNotEmpty()) return;
        g_frmVideoCDBurner* b = openBurner();
        // The data size display is filled before the window shows.
        b->SetDataSize(totalSeconds(), grid()->RowCount());
        b->show();
        b->raise();
        b->activateWindow();
    } else if (key == QLatin1String("General") || key == QLatin1String("Events") ||
               key == QLatin1String("View")) {
        // The key itself names the options page; "Destination" below opens the General page
        // instead.
        ShowOptions(key);
    } else if (key == QLatin1String("Destination")) {
        ShowOptions(QStringLiteral("General"));
    } else if (key == QLatin1String("About")) {
        ShowAbout();
    } else if (key == QLatin1String("Notes")) {
        ShowNotes();
    } else if (key == QLatin1String("Camera Capture") || key == QLatin1String("AddFromCamera")) {
        ShowCamera();
    } else if (key == QLatin1String("Audio Recorder") || key == QLatin1String("AddFromMic")) {
        ShowAudioRecorder();
    } else if (key == QLatin1String("Video Effects (AVS Creator)") ||
               key == QLatin1String("AddWithEffects")) {
        ShowVideoEffects();
    } else if (key == QLatin1String("Edit Effects") || key == QLatin1String("RCEdit Effects")) {
        if (g->RowCount() > 0) ShowVideoEffects(currentSource());
    } else if (key == QLatin1String("HelpTopic")) {
        ShowHelp();
    } else if (key == QLatin1String("Support")) {
        QDesktopServices::openUrl(QUrl(SupportAddress));
    } else if (key == QLatin1String("New Items List") || key == QLatin1String("Rename Items List") ||
               key == QLatin1String("Remove Items List") || key == QLatin1String("Items List Properties")) {
        m_lists->RunCommand(key);
    } else if (key == QLatin1String("Open Destination Folder")) {
        // The folder opened is the parent of the selected list's file path. An empty path does
        // nothing, and every result of EnsureDestinationFolder other than Declined goes on to open
        // it.
        QString dir = m_lists->SelectedListPath();
        if (!dir.isEmpty()) {
            dir = GetParentFolder(dir);
            if (EnsureDestinationFolder(dir) != FolderCheck::Declined) OpenWithShell(dir);
        }
    }
    // Every other key ("mnuConvert", "LoadTask", ...) does nothing.
}

} // namespace rb::gui
