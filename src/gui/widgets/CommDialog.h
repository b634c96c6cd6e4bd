#pragma once
// The folder, open, save and colour dialogs, with the request record they share and the
// remembered last folder.
#include "core/files/DialogResult.h"

#include <QString>

class QWidget;

namespace rb::gui {

struct DialogRequest {
    QString title;
    QList<FilterPair> filter;
    QString defaultExt;
    QString initialDir;
    bool hasOptions = false;
};
// Kept between calls: a field a caller does not set keeps what the last dialog left in it.
DialogRequest& Request();

// The dialogs' own per-user setting: the folder the open dialog starts in.
QString LastOpenedPath();
void SetLastOpenedPath(const QString& path);

QString BrowseForFolder(const QString& title, const QString& initialPath, QWidget* owner);
DialogResult ShowOpenDialog(QWidget* owner, bool centreOnOwner);
DialogResult ShowSaveDialog(QWidget* owner, const QString& initialName, bool centreOnOwner);
// The chosen colour as a 32-bit value, red in the low byte; -1 on cancel.
qint64 ShowColorDialog(QWidget* owner, bool centreOnOwner);

} // namespace rb::gui
