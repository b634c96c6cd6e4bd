#pragma once
// The destination history in and out of a combo box, and the "Open destination folder" link.
class QComboBox;
class QWidget;
class QString;

namespace rb::gui {
// Refills the box from the history and selects the newest entry.
void FillCombInLast(QComboBox* cmbX);
// Puts the box's text on top of the history; tells the user when the history cannot be saved.
void RangeComboLast(QComboBox* cmbX);
// Asks the desktop to open a file or folder with its default application.
void OpenWithShell(const QString& path);
// The link's command: adds a final "/", offers to create a missing folder, then opens it.
void OpenDestinationFolder(QComboBox* cmbX);
// The "..." button: browses for a folder and makes it the newest history entry.
void SelectDestinationFolder(QComboBox* cmbX, QWidget* owner);
} // namespace rb::gui
