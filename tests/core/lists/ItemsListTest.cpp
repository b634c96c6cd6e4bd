#include "core/lists/ItemsList.h"
#include "core/lists/ListLock.h"
#include "core/lists/ListRunItems.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/resource.h>

using namespace rb;

namespace {

ItemRecord rec(const QString& name, const char* inc = "1") {
    ItemRecord r = ItemRecord::NewItem();
    r.ItemName = name;
    r.Source = QStringLiteral("/media/") + name;
    r.Inc = QString::fromLatin1(inc);
    return r;
}

std::vector<QString> names(const std::vector<ItemRecord>& rows) {
    std::vector<QString> out;
    for (const ItemRecord& r : rows)
        out.push_back(r.ItemName + (r.Inc == QLatin1String("1") ? "" : "-"));
    return out;
}

QString progressOf(const ItemsList& list) {
    QStringList out;
    for (const ItemRecord& r : list.records())
        out << r.ItemName + "=" + r.Progress;
    return out.join(',');
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Files of this process may grow no further than `bytes` while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Lists on disk whose records' sources all count as present.
class ListOnDisk : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("L.flst")) const { return m_dir.path() + '/' + name; }
    std::shared_ptr<ItemsList> open(const QString& file) {
        auto list = std::make_shared<ItemsList>(file);
        EXPECT_FALSE(list->Load(KeepEverySource).unreadable());
        return list;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(ItemsList, IdsStayWithTheirRowsAndAreNeverGivenAgain) {
    ItemsList list;
    list.append({rec("a"), rec("b"), rec("c")});
    const ItemId a = list.idAt(0), b = list.idAt(1), c = list.idAt(2);
    EXPECT_EQ(std::set<ItemId>({a, b, c}).size(), 3u);

    list.exchange(0, 2); // c b a
    EXPECT_EQ(list.idAt(0), c);
    EXPECT_EQ(list.indexOf(a), 2);
    EXPECT_TRUE(list.DrowProgress(a, "Done.", false));
    EXPECT_EQ(progressOf(list), "c=Ready.,b=Ready.,a=Done.");

    list.remove(1); // c a
    EXPECT_EQ(list.indexOf(b), -1);
    EXPECT_FALSE(list.DrowProgress(b, "Done.", false));
    EXPECT_EQ(list.indexOf(a), 1);

    // A row like a removed one is a new item; so is every row put in by setRecords.
    const ItemId again = list.append(rec("b"));
    EXPECT_NE(again, b);
    list.setRecords(list.records());
    for (int i = 0; i < list.count(); ++i)
        EXPECT_FALSE(std::set<ItemId>({a, b, c, again}).count(list.idAt(i)));
}

TEST(ItemsList, MarksCellsAndWhatTheViewsAreTold) {
    ItemsList list;
    QStringList told;
    QObject::connect(&list, &ItemsList::changed, [&](int first, int last, int fc, int lc) {
        told << QStringLiteral("%1-%2:%3-%4").arg(first).arg(last).arg(fc).arg(lc);
    });
    QObject::connect(&list, &ItemsList::inserted,
                     [&](int first, int last) { told << QStringLiteral("+%1-%2").arg(first).arg(last); });
    list.append({rec("a", "0"), rec("b", "0")});
    EXPECT_FALSE(list.anyMarked());
    list.setMark(1, true);
    EXPECT_TRUE(list.isMarked(1));
    EXPECT_TRUE(list.anyMarked());
    list.setAllMarks(false);
    EXPECT_FALSE(list.anyMarked());
    list.setCell(0, ColumnKey::Time, "0:00:09");
    list.setCell(0, ColumnKey::Time, "0:00:09"); // the same text again tells nothing
    list.setCell(0, "no such key", "x");
    list.setCell(0, ColumnKey::COL_PERCENT, "0.5"); // the bar is drawn from the fraction
    EXPECT_EQ(list.cell(0, ColumnKey::Time), "0:00:09");
    EXPECT_EQ(list.cell(5, ColumnKey::Time), "");
    EXPECT_TRUE(list.DrowProgress(list.idAt(1), "45.6", true));
    EXPECT_EQ(list.cell(1, ColumnKey::Progress), "46%");
    EXPECT_EQ(list.cell(1, ColumnKey::COL_PERCENT), "0.456");
    EXPECT_EQ(told,
              (QStringList{"+0-1", "1-1:1-1", "0-1:1-1", "0-0:4-4", "0-0:25-25", "0-0:7-7", "1-1:7-25"}));
}

TEST_F(ListOnDisk, SavesReadBackAndFailuresKeepFileAndRows) {
    ItemsList list(path());
    EXPECT_TRUE(list.Load().missing());
    list.append({rec("a"), rec("b")});
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(readAll(path()), ItemsListBytes(list.records()));

    // A write cut short (a full disk, a size limit) leaves the old file, and the rows.
    const QByteArray before = readAll(path());
    list.append(rec(QString(5000, 'x')));
    {
        FileSizeLimit limit(before.size() + 100);
        const SaveResult r = list.Save();
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error(), "File too large");
    }
    EXPECT_EQ(readAll(path()), before);
    EXPECT_EQ(list.count(), 3);
    ASSERT_TRUE(list.Save()); // room again
    EXPECT_EQ(readAll(path()), ItemsListBytes(list.records()));

    // A list whose folder went has nowhere to go; one without a file is never written.
    ItemsList away(path("gone/L.flst"));
    away.append(rec("a"));
    EXPECT_EQ(away.Save().error(), "No such file or directory");
    ItemsList memory;
    EXPECT_FALSE(memory.Save());
    away.forgetFile();
    EXPECT_FALSE(away.Save());
    EXPECT_FALSE(QDir(path("gone")).exists());
}

TEST_F(ListOnDisk, AFileThatCannotBeReadIsNeverWrittenOver) {
    QDir().mkpath(path("folder.flst"));
    ItemsList list(path("folder.flst"));
    const ReadResult<ListLoad> r = list.Load();
    EXPECT_TRUE(r.unreadable());
    EXPECT_EQ(r.error(), "Is a directory");
    EXPECT_EQ(list.readError(), "Is a directory");
    list.append(rec("a"));
    EXPECT_EQ(list.Save().error(), "its file could not be read (Is a directory)");
    EXPECT_TRUE(QFileInfo(path("folder.flst")).isDir());
}

TEST_F(ListOnDisk, WhatAnotherProcessChangedIsTakenInAndRowsKeepTheirIds) {
    {
        ItemsList first(path());
        first.append({rec("a"), rec("b"), rec("c")});
        ASSERT_TRUE(first.Save());
    }
    auto mine = open(path());
    auto theirs = open(path());
    int reloads = 0;
    QObject::connect(mine.get(), &ItemsList::reloaded, [&] { ++reloads; });
    const ItemId a = mine->idAt(0), c = mine->idAt(2);

    // Nothing changed elsewhere: nothing to take in.
    EXPECT_FALSE(mine->ReloadIfChangedOnDisk());

    // The other process adds a row and removes one this one left alone; this one moves a row
    // and marks progress before it has heard of that.
    theirs->append(rec("x"));
    theirs->remove(1);
    ASSERT_TRUE(theirs->Save());
    mine->exchange(0, 2); // c b a
    mine->DrowProgress(a, "Done.", false);
    ASSERT_TRUE(mine->Save());
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(names(mine->records()), (std::vector<QString>{"c", "a", "x"}));
    EXPECT_EQ(mine->idAt(0), c);
    EXPECT_EQ(mine->indexOf(a), 1);
    EXPECT_EQ(mine->at(1).Progress, "Done.");
    EXPECT_EQ(readAll(path()), ItemsListBytes(mine->records()));

    // Told of a change (the watcher calls this), the list takes it in without saving.
    ASSERT_TRUE(theirs->ReloadIfChangedOnDisk());
    theirs->append(rec("y"));
    ASSERT_TRUE(theirs->Save());
    EXPECT_TRUE(mine->ReloadIfChangedOnDisk());
    EXPECT_EQ(names(mine->records()), (std::vector<QString>{"c", "a", "x", "y"}));
    EXPECT_EQ(mine->indexOf(a), 1);
    EXPECT_EQ(reloads, 2);

    // A read-modify-write under the lock sees the file as it is at that moment.
    theirs->remove(0);
    ASSERT_TRUE(theirs->Save());
    int seen = -1;
    ASSERT_TRUE(mine->Update([&](ItemsList& l) {
        seen = l.count();
        l.append(rec("z"));
        return true;
    }));
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(names(ReadItemsListFile(path(), KeepEverySource).items),
              (std::vector<QString>{"a", "x", "y", "z"}));
}

TEST(MergeListChanges, NoProcessUndoesAnother) {
    const ItemRecord a = rec("a"), b = rec("b"), c = rec("c"), x = rec("x"), y = rec("y"),
                     bOff = rec("b", "0");
    const struct {
        const char* what;
        std::vector<ItemRecord> base, mine, theirs;
        std::vector<QString> want;
    } cases[] = {
        {"only they changed it", {a, b}, {a, b}, {a, b, x}, {"a", "b", "x"}},
        {"only I changed it", {a, b}, {b, a}, {a, b}, {"b", "a"}},
        {"I moved a row, they added one", {a, b, c}, {c, a, b}, {a, b, c, x}, {"c", "a", "b", "x"}},
        {"I added, they added", {a}, {a, y}, {a, x}, {"a", "y", "x"}},
        {"they removed a row I left alone", {a, b, c}, {a, b, c, y}, {a, c}, {"a", "c", "y"}},
        {"they removed a row I unmarked", {a, b}, {a, bOff}, {a}, {"a", "b-"}},
        {"they unmarked a row I kept", {a, b}, {b, a, y}, {a, bOff}, {"a", "y", "b-"}},
        {"they added the same file again", {a}, {a, y}, {a, a}, {"a", "y", "a"}},
        {"I removed a row, they added one", {a, b}, {a}, {a, b, x}, {"a", "x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(MergeListChanges(c.base, c.mine, c.theirs)), c.want) << c.what;
}

// A run reads the items of its start, whatever happens to the list, and marks each item's
// own row.
TEST(ListRunItems, TheRunWorksOnTheItemsOfItsStart) {
    auto shown = std::make_shared<ItemsList>();
    shown->append({rec("a"), rec("b"), rec("c")});
    std::shared_ptr<ItemsList> current = shown;
    ListRunItems items([&] { return current; });
    EXPECT_EQ(items.ItemCount(), 3); // before a run: the list as it stands
    shown->append(rec("d"));
    EXPECT_EQ(items.ItemCount(), 4);
    EXPECT_EQ(items.Cell(4, ColumnKey::File), "d");

    items.BeginRun();
    items.DrowProgress(1, "Done.", false);
    // Meanwhile the user removes the first two rows, moves the last to the top, adds one, and
    // opens another list.
    shown->remove(0);
    shown->remove(0);
    shown->exchange(0, 1); // d c
    shown->append(rec("e"));
    current = std::make_shared<ItemsList>();
    EXPECT_EQ(items.ItemCount(), 4);
    EXPECT_EQ(items.Cell(2, ColumnKey::File), "b"); // removed, still converted
    EXPECT_EQ(items.Cell(3, ColumnKey::COL_SOURCE), "/media/c");
    items.DrowProgress(2, "Done.", false);
    items.DrowProgress(3, "50", true);
    items.DrowProgress(4, "Preparing...", false);
    EXPECT_EQ(progressOf(*shown), "d=Preparing...,c=50%,e=Ready.");
    EXPECT_EQ(items.runList(), shown);
    EXPECT_TRUE(current->isEmpty());

    // The next run takes the list open then.
    current->append(rec("f"));
    items.BeginRun();
    EXPECT_EQ(items.ItemCount(), 1);
    EXPECT_EQ(items.runList(), current);
}
