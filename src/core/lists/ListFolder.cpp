/*
 * Manages the folder of list files. The folder in use comes from the option, or from the default
 * when the option is empty. Lists are found as the folder's files, hidden ones too, sorted by name
 * with case ignored. A new list takes the first free numbered name and is created without
 * overwriting. The rename check trims the typed name and tests it in a fixed order, and the
 * message strings are what the dialogs show for each outcome.
 */
#include "ListFolder.h"

#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/text/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rb {

namespace {
// Strips only the space character, not tabs or other whitespace; for example "  a b " gives "a b",
// and a name of spaces only gives "".
QString TrimBlanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == QLatin1Char(' '))
        ++a;
    while (b > a && s[b - 1] == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}

// An empty path returns nothing at once; QDir("") would otherwise list the current directory.
QStringList FileNamesIn(const QString& dir) {
    if (dir.isEmpty()) return {};
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}
} // namespace

QString ItemsMainDir() {
    const QString dir = g_Options.General.sItemsMainDir;
    return dir.isEmpty() ? DefaultItemsMainDir() : WithTrailingSlash(dir);
}

QString MainNodeKey(const QString& dir) {
    return dir + QStringLiteral("##MAINITEMS");
}

bool IsMainNode(const QString& key, const QString& dir) {
    return key == MainNodeKey(dir);
}

std::vector<ListFileEntry> ListFilesIn(const QString& dir) {
    std::vector<ListFileEntry> out;
    const QString base = WithTrailingSlash(dir);
    for (const QString& name : FileNamesIn(dir)) {
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        // This is a substring test, so a name such as "x.flst.bak" is listed too.
        if (!name.contains(ListFileExtension)) continue;
        out.push_back({base + name, StripExtensionAndDots(name)});
    }
    return out;
}

bool FolderHoldsFiles(const QString& dir) {
    return !FileNamesIn(dir).isEmpty();
}

QString NextNewListName(const QString& dir) {
    const QString base = WithTrailingSlash(dir);
    // Counts up from 1 and stops at the first number with no file, so gaps are reused: with only
    // "New Items List 2" present, the result is 1.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New Items List %1").arg(n);
        if (!QFileInfo::exists(base + name + ListFileExtension)) return name;
    }
}

QString CreateNewListFile(const QString& dir) {
    const QString path = WithTrailingSlash(dir) + NextNewListName(dir) + ListFileExtension;
    QFile f(path);
    // NewOnly makes the open fail if a file appeared at this path after the name was chosen, so an
    // existing list is never emptied; the failure is not reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) f.close();
    return path;
}

void PrepareListsFolder(const QString& dir) {
    // Any file counts, even one that is not a list, so such a folder gets no new list.
    if (FolderHoldsFiles(dir)) return;
    MakeFolder(dir);
    CreateNewListFile(dir);
}

ListRename CheckListRename(const QString& nodeText, const QString& nodePath, const QString& typedName) {
    // The check starts as Ok and each failing test returns early, so the caller gets the trimmed
    // name whatever the outcome.
    ListRename r{ListRenameCheck::Ok, TrimBlanks(typedName), {}};
    // A name of blanks only would leave a list file called ".flst".
    if (r.name.isEmpty()) return r.check = ListRenameCheck::Empty, r;
    if (!IsValidFolderName(r.name)) return r.check = ListRenameCheck::Illegal, r;
    // QString == compares with case, so a name that differs only in case goes on to the existence
    // test.
    if (r.name == nodeText) return r.check = ListRenameCheck::SameName, r;
    r.newPath = GetParentFolder(nodePath) + r.name + ListFileExtension;
    // For Exists, newPath is still filled in.
    if (QFileInfo::exists(r.newPath)) r.check = ListRenameCheck::Exists;
    return r;
}

QString EmptyListNameMessage() {
    return QStringLiteral("Empty Item Name.") + QString(42, QLatin1Char(' '));
}

QString IllegalListNameMessage() {
    return QStringLiteral("Illegal Item Name.") + QString(42, QLatin1Char(' '));
}

QString ListNameExistsMessage() {
    return QStringLiteral("Folder name already exists, please select a different name.");
}

QString RemoveListQuestion(const QString& filePath) {
    return QStringLiteral("This operation will erase the '") + GetFileName(filePath) +
           QStringLiteral("', are you sure?");
}

bool RenameListFile(const QString& from, const QString& to) {
    return QFile::rename(from, to);
}

bool RemoveListFile(const QString& path) {
    return QFile::remove(path);
}

} // namespace rb
