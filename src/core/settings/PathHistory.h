#pragma once
// The destination history: the most recent folders, newest first, at most 16, one per line
// in the data folder's "PathHistory" file.
#include "core/files/FileResult.h"

#include <QString>
#include <QStringList>

namespace rb {

constexpr int kPathHistoryMax = 16;

QString PathHistoryFile();
// The entries in order; a missing file is created empty and has none. A file that cannot be
// read gives its reason instead.
ReadResult<QStringList> ReadPathHistory();
// Moves `text` to the top (or puts it there) and keeps the first 16 entries. A history that
// cannot be read is not written over with this one entry.
SaveResult PutOnTopOfPathHistory(const QString& text);
// "The destination history could not be saved: " and the reason.
QString PathHistoryNotSavedMessage(const SaveResult& r);

// Where converted files go until the user names a folder: the user's Videos folder, or the
// home folder when the desktop names none (or it is not there). Ends with "/".
QString DefaultDestinationFolder();
// A history without entries (a first start) gets DefaultDestinationFolder() as its first.
// Quiet: when the history cannot be written, the window offers that folder all the same.
void SeedPathHistory();

enum class FolderCheck { Exists, Created, Declined, Failed };
// The "Open destination folder" rule: a final "/" is added to `path`; a missing folder is
// offered for creation ("The folder ... does not exist."), created with its parents and put
// on top of the history (the user is told when the history cannot be saved). Exists and
// Created mean the folder can now be opened.
FolderCheck EnsureDestinationFolder(QString& path);

} // namespace rb
