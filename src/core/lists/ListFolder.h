#pragma once
// The items lists folder: one ".flst" file per list, the names of new lists, and the checks
// made before a list is renamed. The lists tree of the main window and the command line
// both work through these.
#include <QString>

#include <vector>

namespace rb {

inline const QString ListFileExtension = QStringLiteral(".flst");
inline const QString MainNodeText = QStringLiteral("Items Lists");

// The items lists folder in force: the option's folder with a final "/", or the data
// folder's "Main/" when no folder is set.
QString ItemsMainDir();
// The key of the tree's root node for a lists folder, and the test for it.
QString MainNodeKey(const QString& dir);
bool IsMainNode(const QString& key, const QString& dir);

struct ListFileEntry {
    QString path; // full path of the list file (the tree node's key)
    QString name; // the shown name: the file name without its extension and dots
};
// Every file of the folder whose name contains ".flst", sorted by name so the first list
// is the same on every start. A missing or unreadable folder gives none.
std::vector<ListFileEntry> ListFilesIn(const QString& dir);
// True when the folder holds at least one file (of any name).
bool FolderHoldsFiles(const QString& dir);

// "New Items List N" with the lowest N from 1 for which no such ".flst" exists.
QString NextNewListName(const QString& dir);
// Creates an empty (0-byte) list file with the next new name and returns its path. The path
// is returned even when the file could not be made: the list then loads as empty and its
// file is made by the next save.
QString CreateNewListFile(const QString& dir);
// Before the tree is built: a folder holding no file at all (or missing) is made, with its
// parents, and gets one new empty list.
void PrepareListsFolder(const QString& dir);

// The checks of a new list name, in the order they are made.
enum class ListRenameCheck { Empty, Illegal, SameName, Exists, Ok };
struct ListRename {
    ListRenameCheck check;
    QString name;    // the typed name without blanks at either end
    QString newPath; // the list's new file path (Exists and Ok)
};
ListRename CheckListRename(const QString& nodeText, const QString& nodePath, const QString& typedName);

QString EmptyListNameMessage();
QString IllegalListNameMessage();
QString ListNameExistsMessage();
// The question asked before a list that holds records is removed.
QString RemoveListQuestion(const QString& filePath);

bool RenameListFile(const QString& from, const QString& to);
bool RemoveListFile(const QString& path);

} // namespace rb
