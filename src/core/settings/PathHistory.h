#pragma once
// The destination history: the most recent folders, newest first, at most 16, one per line
// in the data folder's "PathHistory" file.
#include <QString>
#include <QStringList>

namespace rb {

constexpr int kPathHistoryMax = 16;

QString PathHistoryFile();
// The entries in order; a missing file is created empty.
QStringList ReadPathHistory();
// Moves `text` to the top (or puts it there) and keeps the first 16 entries.
void PutOnTopOfPathHistory(const QString& text);

// Where converted files go until the user names a folder: the user's Videos folder, or the
// home folder when the desktop names none (or it is not there). Ends with "/".
QString DefaultDestinationFolder();
// A history without entries (a first start) gets DefaultDestinationFolder() as its first.
void SeedPathHistory();

enum class FolderCheck { Exists, Created, Declined, Failed };
// The "Open destination folder" rule: a final "/" is added to `path`; a missing folder is
// offered for creation ("The folder ... does not exist."), created with its parents and put
// on top of the history. Exists and Created mean the folder can now be opened.
FolderCheck EnsureDestinationFolder(QString& path);

} // namespace rb
