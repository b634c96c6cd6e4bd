#pragma once
// The open items list: its rows, each an item record with an id of its own, and its file.
// The grids show it and the windows change it through it; a run reads a snapshot of it and
// writes progress back by id. Rows are counted from 0 here; columns are the grid's numbers
// (1 to 25) or keys.
//
// A list file is shared with other processes (reelbatch-cli, a second window): every save
// runs under the lists folder's lock and first takes in what another process wrote since
// this list last read or wrote the file, so no process undoes another's change.
#include "ItemsListFile.h"
#include "core/files/FileResult.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QFileSystemWatcher;

namespace rb {

// Stays with its row through moves and reloads while the row lives, and is never given to
// another row in this process.
using ItemId = quint64;

// What loading found beside the rows.
struct ListLoad {
    int dropped = 0;           // records whose source file is gone, left out
    int highestPieceIndex = 0; // pieces of the text split at "<ITEM>", less one
    bool isList = true;        // the file is empty or begins with a record
};

class ItemsList : public QObject {
    Q_OBJECT
public:
    // A list of the file at `path`, empty until loaded; without a path it lives in memory.
    explicit ItemsList(QString path = QString(), QObject* parent = nullptr);
    ~ItemsList() override;

    const QString& path() const { return m_path; }
    // The file was renamed: later reads and saves use the new path.
    void setPath(const QString& path);
    // The file was removed: the list keeps its rows but is never written again.
    void forgetFile();

    // Reads the file, replacing the rows (every row gets a new id). A missing file is an
    // empty list. A file that cannot be read leaves the list empty, and the list then
    // refuses every save rather than write over the file as if it were empty.
    // `sourceExists` decides which records stay (the file system by default); it is kept
    // for the reloads and merges that follow.
    ReadResult<ListLoad> Load(SourceCheck sourceExists = {});
    // Why the file could not be read at the last load; empty when it could.
    const QString& readError() const { return m_readError; }

    // Rows.
    int count() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const ItemRecord& at(int index) const { return m_rows[size_t(index)]; }
    const std::vector<ItemRecord>& records() const { return m_rows; }
    ItemId idAt(int index) const { return m_ids[size_t(index)]; }
    // The row of an id; -1 once the row is gone.
    int indexOf(ItemId id) const;
    // A cell's text; "" outside the list or for an unknown key.
    QString cell(int index, int column) const;
    QString cell(int index, const QString& key) const;

    // Changes. Each tells the views through the signals below.
    void setCell(int index, int column, const QString& text);
    void setCell(int index, const QString& key, const QString& text);
    void setRecord(int index, const ItemRecord& record);
    ItemId append(ItemRecord record);
    void append(std::vector<ItemRecord> records);
    // Every row replaced; the new rows get new ids.
    void setRecords(std::vector<ItemRecord> records);
    void remove(int index);
    void clear();
    // Exchanges two rows; each keeps its id, so the item's progress follows it.
    void exchange(int a, int b);
    bool isMarked(int index) const;
    void setMark(int index, bool marked);
    void setAllMarks(bool marked);
    bool anyMarked() const;
    // The progress cells of the item with this id (see SetProgress). False, changing
    // nothing, when its row was removed.
    bool DrowProgress(ItemId id, const QString& sText, bool bPercent);

    // Writes the rows to the file, replacing it atomically, after taking in what another
    // process wrote since. On failure the file is as it was and the rows stay.
    SaveResult Save();
    // A read-modify-write under the lock: the file's present state is taken in, then
    // `change` runs on the rows, then they are saved. When `change` returns false and the
    // file exists, nothing is written.
    SaveResult Update(const std::function<bool(ItemsList&)>& change);
    // Takes in what another process changed in the file, if anything; true when the rows
    // changed. While watching, the list calls it itself when the file changes.
    bool ReloadIfChangedOnDisk();
    void setWatching(bool on);

signals:
    // Around changes of the row set, with the rows concerned (first to last, inclusive).
    void aboutToReset();
    void reset();
    void aboutToInsert(int first, int last);
    void inserted(int first, int last);
    void aboutToRemove(int first, int last);
    void removed(int first, int last);
    // Cells of rows first to last, columns firstColumn to lastColumn, changed.
    void changed(int first, int last, int firstColumn, int lastColumn);
    // The rows changed because another process changed the file.
    void reloaded();

private:
    static ItemId nextId();
    void setRows(std::vector<ItemRecord> rows, std::vector<ItemId> ids);
    // Takes in the file's state; rows that stay keep their ids. True when the rows changed.
    bool mergeFromDisk(const ItemsListContent& disk);
    SaveResult write();
    void rewatch();
    void indexIds() const;

    QString m_path;
    std::vector<ItemRecord> m_rows;
    std::vector<ItemId> m_ids;
    mutable QHash<ItemId, int> m_rowOfId;
    mutable bool m_rowOfIdValid = false;
    SourceCheck m_sourceExists;
    // The file as this list last read or wrote it: a different stamp on disk means another
    // process changed it, and the rows it held are the common ground of a merge.
    std::vector<ItemRecord> m_base;
    ListFileStamp m_stamp;
    QString m_readError;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace rb
