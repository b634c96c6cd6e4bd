/*
 * Runs the folder, open, save and colour dialogs. The open and save dialogs take their title,
 * filters, suffix and start folder from the one shared DialogRequest record. The open dialog
 * stores in the user settings the folder files were picked from. The open, save and colour dialogs
 * are centred through CentreNextDialog just before they execute.
 */
#include "CommDialog.h"

#include "WindowHelpers.h"
#include "core/settings/UserSettings.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>

namespace rb::gui {

namespace {
const QString kDialogApp = QStringLiteral("Reelbatch Dialogs");

void initCustomColours() {
    // Seeds the colour dialog's sixteen custom slots once per process: the first eight from the
    // table, the rest grey.
    static bool done = false;
    if (done) return;
    done = true;
    const int rgb[8][3] = {{139, 155, 184}, {188, 213, 254}, {115, 172, 183}, {200, 249, 198},
                           {189, 194, 253}, {200, 249, 255}, {108, 213, 210}, {236, 164, 236}};
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, i < 8 ? QColor(rgb[i][0], rgb[i][1], rgb[i][2]) : QColor(160, 160, 160));
}
} // namespace

DialogRequest& Request() {
    // A function-local static, so every caller fills and reads the same record.
    static DialogRequest r;
    return r;
}

QString LastOpenedPath() { return GetSetting(kDialogApp, QStringLiteral("path"), QStringLiteral("last_path"), QDir::homePath() + QLatin1Char('/')); }

void SetLastOpenedPath(const QString& path) { SaveSetting(kDialogApp, QStringLiteral("path"), QStringLiteral("last_path"), path); }

QString BrowseForFolder(const QString& title, const QString& initialPath, QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, title, initialPath);
}

DialogResult ShowOpenDialog(QWidget* owner, bool centreOnOwner) {
    const DialogRequest& req = Request();
    QFileDialog dlg(owner, req.title);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setOption(QFileDialog::DontResolveSymlinks);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (!req.filter.isEmpty()) dlg.setNameFilters(ToQtNameFilters(req.filter));
    // The start path may name a file or a folder. For example, "/v/a.mp4" opens in "/v" with a.mp4
    // selected. A path that is not an existing folder falls back to its parent folder.
    QString start = req.initialDir.isEmpty() ? LastOpenedPath() : req.initialDir;
    dlg.setDirectory(QFileInfo(start).isDir() ? start : QFileInfo(start).absolutePath());
    if (QFileInfo(start).isFile()) dlg.selectFile(start);
    CentreNextDialog(owner, centreOnOwner);
    if (dlg.exec() != QDialog::Accepted) return {};
    QString last;
    DialogResult r = MakeOpenDialogResult(dlg.selectedFiles(), &last);
    // `last` is filled by MakeOpenDialogResult, and it is saved only for a result that is not
    // cancelled.
    if (!r.cancelled) SetLastOpenedPath(last);
    return r;
}

DialogResult ShowSaveDialog(QWidget* owner, const QString& initialName, bool centreOnOwner) {
    DialogRequest& req = Request();
    QFileDialog dlg(owner, req.title);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // Clears DontConfirmOverwrite only when the request has no options set.
    if (!req.hasOptions) dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!req.filter.isEmpty()) dlg.setNameFilters(ToQtNameFilters(req.filter));
    if (!req.defaultExt.isEmpty()) dlg.setDefaultSuffix(req.defaultExt);
    if (!req.initialDir.isEmpty()) dlg.setDirectory(req.initialDir);
    if (!initialName.isEmpty()) dlg.selectFile(initialName);
    CentreNextDialog(owner, centreOnOwner);
    // An accepted dialog with nothing selected gets the same empty result as a cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return MakeSaveDialogResult(dlg.selectedFiles().first());
}

qint64 ShowColorDialog(QWidget* owner, bool centreOnOwner) {
    initCustomColours();
    CentreNextDialog(owner, centreOnOwner);
    const QColor c = QColorDialog::getColor(Qt::white, owner);
    // An invalid colour means the dialog was cancelled; -1 stays apart from every 24-bit colour
    // value.
    if (!c.isValid()) return -1;
    return ValueFromColor(c);
}

} // namespace rb::gui
