/*
 * Moves the saved destination history in and out of combo boxes, and opens or picks a destination
 * folder. It refills the box so the newest history entry sits first and is selected.
 */
#include "PathHistoryCombo.h"

#include "CommDialog.h"
#include "core/settings/PathHistory.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>

namespace rb::gui {

void FillCombInLast(QComboBox* cmbX) {
    cmbX->clear();
    // A history that cannot be read offers nothing; saving into it says why.
    const QStringList entries = ReadPathHistory().valueOr({});
    cmbX->addItems(entries);
    if (!entries.isEmpty()) cmbX->setCurrentIndex(0);
}

void RangeComboLast(QComboBox* cmbX) {
    if (const SaveResult r = PutOnTopOfPathHistory(cmbX->currentText()); !r)
        MsgBox(PathHistoryNotSavedMessage(r));
}

void OpenWithShell(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void OpenDestinationFolder(QComboBox* cmbX) {
    QString path = cmbX->currentText();
    // The check may rewrite `path`, so the box is given the path exactly as it was checked.
    const FolderCheck check = EnsureDestinationFolder(path);
    cmbX->setEditText(path);
    if (check == FolderCheck::Created) FillCombInLast(cmbX);
    if (check == FolderCheck::Exists || check == FolderCheck::Created) OpenWithShell(path);
}

void SelectDestinationFolder(QComboBox* cmbX, QWidget* owner) {
    const QString chosen = BrowseForFolder(QStringLiteral("Select a new directory"), cmbX->currentText(), owner);
    if (chosen.isEmpty()) return;
    // Order matters: the chosen folder becomes the box text, is pushed on top of the history, and
    // the refill then shows it at index 0.
    cmbX->setEditText(WithTrailingSlash(chosen));
    RangeComboLast(cmbX);
    FillCombInLast(cmbX);
}

} // namespace rb::gui
