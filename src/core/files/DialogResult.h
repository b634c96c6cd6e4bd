#pragma once
// What the open and save dialogs hand back, and the filter of supported media files.
#include <QString>
#include <QStringList>

namespace rb {

struct DialogResult {
    int count = 0;
    QStringList names; // names[0] is the first file
    QString folder;
    bool cancelled = true;
};

// Turns the full paths a user picked in an open dialog into the result record: one file
// gives its name and its folder without the final "/"; several give their folder and names,
// of which at most 1000 are kept (a further entry stays empty). Sets lastPath to what the
// dialog remembers: the file's path, or the folder for several files.
DialogResult MakeOpenDialogResult(const QStringList& paths, QString* lastPath = nullptr);
// A save dialog's result: name 1 is the full path, folder its parent with the final "/".
DialogResult MakeSaveDialogResult(const QString& path);

// Pairs of description and pattern, in the dialogs' order.
struct FilterPair {
    QString description;
    QString pattern;
};
const QList<FilterPair>& SupportedFormatPairs();
// The filter as one text: each item followed by a NUL, the whole list by a second NUL.
QString SupportedFormatsFilter();
// The same pairs in the form a Qt file dialog takes ("AVI files (*.avi)").
QStringList ToQtNameFilters(const QList<FilterPair>& pairs);

} // namespace rb
