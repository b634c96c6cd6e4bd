/*
 * Tests the helpers that keep a folder of list files. Each test builds files in its own
 * QTemporaryDir, which removes them when the test ends, then checks what the helpers report: which
 * names count as lists, which new name comes next, whether a typed rename is allowed, and what
 * happens when the folder is missing or cannot be made. The helpers work on the folder's real
 * contents, so each test sets up those files first.
 */
#include "core/lists/ListFolder.h"
#include "core/lists/ItemsListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace rb;

namespace {

// Creates or empties the file and writes the bytes. A failed open marks the test failed but lets
// it go on. Returns the path so callers can keep it in one line.
QString touch(const QString& path, const QByteArray& bytes = {}) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// Gives the display names in the order ListFilesIn returns them, so tests check both the filter
// and the sort.
QStringList names(const QString& dir) {
    QStringList out;
    for (const ListFileEntry& e : ListFilesIn(dir))
        out << e.name;
    return out;
}

// The missing nested path is created along with one empty list, and a second call adds nothing
// once the folder holds a file.
TEST(ListFolder, MissingFolderGetsOneNewList) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/a/b/Main/");
    PrepareListsFolder(dir);
    EXPECT_EQ(names(dir), QStringList{"New Items List 1"});
    EXPECT_EQ(QFileInfo(dir + "New Items List 1.flst").size(), 0);
    PrepareListsFolder(dir); // a folder holding a file is left alone
    EXPECT_EQ(names(dir).size(), 1);
}

// An upper-case extension and a directory are not lists. Still, their presence makes the folder
// non-empty, so no new list is made.
TEST(ListFolder, OnlyNamesHoldingFlstAreLists) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    touch(dir + "notes.txt");
    touch(dir + "x.FLST");
    QDir(dir).mkdir("folder.flst");
    PrepareListsFolder(dir); // holds files, so nothing is made
    EXPECT_TRUE(names(dir).isEmpty());
    // mkfifo returns 0 on success, and ASSERT stops the test if the pipe could not be made.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "pipe.flst").constData(), 0600), 0);
    touch(dir + "x.flst.bak");
    touch(dir + "My.List.flst");
    touch(dir + "b.flst");
    // Display names lose their dots, so "My.List.flst" shows as "MyList" and "x.flst.bak" as
    // "xflst"; the pipe is left out.
    EXPECT_EQ(names(dir), (QStringList{"b", "MyList", "xflst"}));
    // Entry 1 is shown as "MyList" but keeps the real file name in its path.
    EXPECT_EQ(ListFilesIn(dir).at(1).path, dir + "My.List.flst");
    // A pipe named like a list is neither listed nor read (reading it would never end).
    EXPECT_TRUE(ReadItemsListFile(dir + "pipe.flst").items.empty());
    EXPECT_EQ(ListRecordCount(dir + "pipe.flst"), 0);
}

// With 1 and 3 taken, and the .txt not counting, the lowest free number is 2. Once 2 is made, 1 to
// 3 are taken, so 4 comes next.
TEST(ListFolder, NextNameTakesTheLowestFreeNumber) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    EXPECT_EQ(NextNewListName(dir), "New Items List 1");
    touch(dir + "New Items List 1.flst");
    touch(dir + "New Items List 3.flst");
    touch(dir + "New Items List 2.txt");
    EXPECT_EQ(NextNewListName(dir), "New Items List 2");
    EXPECT_EQ(CreateNewListFile(dir), dir + "New Items List 2.flst");
    EXPECT_EQ(NextNewListName(dir), "New Items List 4");
}

// The folder's parent is a plain file, so the folder cannot be made and nothing is listed.
TEST(ListFolder, FolderThatCannotBeMade) {
    QTemporaryDir tmp;
    const QString blocker = touch(tmp.path() + "/file");
    const QString dir = blocker + "/Main/";
    PrepareListsFolder(dir);
    EXPECT_TRUE(ListFilesIn(dir).empty());
    // The new list's path is still given, so a tree node can stand for it.
    EXPECT_EQ(CreateNewListFile(dir), dir + "New Items List 1.flst");
    EXPECT_FALSE(QFileInfo::exists(dir + "New Items List 1.flst"));
}

// Typed text is trimmed before the checks. A name that differs from "Old" only in case is Ok, so
// the comparison is case-sensitive. A directory with the .flst name blocks a rename just as a file
// does.
TEST(ListFolder, RenameChecks) {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    const QString path = touch(dir + "Old.flst");
    touch(dir + "Taken.flst");
    QDir(dir).mkdir("Folder.flst");
    const struct {
        const char* typed;
        ListRenameCheck check;
        const char* name;
    } cases[] = {
        {"", ListRenameCheck::Empty, ""},
        {"   ", ListRenameCheck::Empty, ""},
        {"a/b", ListRenameCheck::Illegal, "a/b"},
        {"what?", ListRenameCheck::Illegal, "what?"},
        {"Old", ListRenameCheck::SameName, "Old"},
        {"  Old ", ListRenameCheck::SameName, "Old"},
        {"Taken", ListRenameCheck::Exists, "Taken"},
        {"Folder", ListRenameCheck::Exists, "Folder"},
        {"old", ListRenameCheck::Ok, "old"},
        {" Neue Liste ä ", ListRenameCheck::Ok, "Neue Liste ä"},
    };
    for (const auto& c : cases) {
        const ListRename r = CheckListRename("Old", path, QString::fromUtf8(c.typed));
        EXPECT_EQ(r.check, c.check) << c.typed;
        EXPECT_EQ(r.name.toStdString(), c.name) << c.typed;
        if (c.check == ListRenameCheck::Ok) {
            // The renamed list stays in the folder of the old path.
            EXPECT_EQ(r.newPath, dir + r.name + ".flst");
        }
    }
    // Both messages end in 42 spaces of padding.
    EXPECT_EQ(EmptyListNameMessage(), "Empty Item Name." + QString(42, ' '));
    EXPECT_EQ(IllegalListNameMessage(), "Illegal Item Name." + QString(42, ' '));
    EXPECT_EQ(RemoveListQuestion(path), "This operation will erase the 'Old.flst', are you sure?");
}

// The main node's key is the main folder followed by "##MAINITEMS"; the same key under another
// folder does not match.
TEST(ListFolder, MainNodeKey) {
    EXPECT_TRUE(IsMainNode("/d/Main/##MAINITEMS", "/d/Main/"));
    EXPECT_FALSE(IsMainNode("/d/Main/a.flst", "/d/Main/"));
    EXPECT_FALSE(IsMainNode("/d/Other/##MAINITEMS", "/d/Main/"));
}

} // namespace
