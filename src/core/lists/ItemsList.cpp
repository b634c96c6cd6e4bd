/*
 * Holds an items list in memory, with a parallel vector of ItemIds that follow each row through
 * swaps and merges, and keeps it in step with its file. Each change emits before and after signals
 * (aboutToReset and reset, aboutToInsert and inserted, aboutToRemove and removed, changed) for
 * views. m_base holds the rows as last read or written and m_stamp that file's stamp. Update locks
 * the file, merges in another writer's save three ways against m_base, applies its change and
 * writes; the watcher drives ReloadIfChangedOnDisk, which merges without writing. The id-to-row
 * map is rebuilt lazily after structural changes.
 */
#include "ItemsList.h"

#include "ListLock.h"
#include "core/text/TextHelpers.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <atomic>

namespace rb {

// The counter is shared by every list in the process and starts at 1, so 0 is never an id;
// mergeFromDisk uses 0 for "no id kept". Relaxed order is enough because only uniqueness matters.
ItemId ItemsList::nextId() {
    static std::atomic<ItemId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Nothing is read here; the stamp stays empty until Load or setPath.
ItemsList::ItemsList(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

ItemsList::~ItemsList() = default;

// The stamp of the file now at the path is taken without reading it, and the rows and m_base stay.
// A later Update therefore sees no foreign change and writes over whatever file was already there.
void ItemsList::setPath(const QString& path) {
    m_path = path;
    m_stamp = StampOfListFile(path);
    rewatch();
}

// The rows stay; without a path, Update fails with "the list has no file".
void ItemsList::forgetFile() {
    m_path.clear();
    m_stamp = {};
    m_base.clear();
    rewatch();
}

// The rows are replaced even when the file is unreadable or missing. A read error kept in
// m_readError blocks every later save, and the source check is kept for the re-reads in Update and
// ReloadIfChangedOnDisk.
ReadResult<ListLoad> ItemsList::Load(SourceCheck sourceExists) {
    m_sourceExists = std::move(sourceExists);
    ItemsListContent c = ReadItemsListFile(m_path, m_sourceExists);
    m_stamp = c.stamp;
    m_readError = c.error;
    m_base = c.items;
    std::vector<ItemId> ids(c.items.size());
    for (ItemId& id : ids)
        id = nextId();
    setRows(std::move(c.items), std::move(ids));
    rewatch();
    if (!c.readable()) return ReadResult<ListLoad>::Unreadable(c.error);
    if (c.missing) return ReadResult<ListLoad>::Missing();
    return ListLoad{c.dropped, c.highestPieceIndex, c.isList};
}

// Both vectors must have the same length, since row i has id ids[i].
void ItemsList::setRows(std::vector<ItemRecord> rows, std::vector<ItemId> ids) {
    emit aboutToReset();
    m_rows = std::move(rows);
    m_ids = std::move(ids);
    m_rowOfIdValid = false;
    emit reset();
}

// Const but fills the mutable map: one pass over all ids after each invalidation, then reused
// until the next structural change.
void ItemsList::indexIds() const {
    if (m_rowOfIdValid) return;
    m_rowOfId.clear();
    m_rowOfId.reserve(qsizetype(m_ids.size()));
    for (size_t i = 0; i < m_ids.size(); ++i)
        m_rowOfId.insert(m_ids[i], int(i));
    m_rowOfIdValid = true;
}

// Gives -1 for an id that was never here or whose row has been removed.
int ItemsList::indexOf(ItemId id) const {
    indexIds();
    return m_rowOfId.value(id, -1);
}

// Out-of-range indexes and columns give an empty text; the key form maps an unknown key to 0,
// which falls out of range the same way.
QString ItemsList::cell(int index, int column) const {
    if (index < 0 || index >= count() || column < 1 || column > ItemColumnCount) return {};
    return m_rows[size_t(index)].at(column);
}

QString ItemsList::cell(int index, const QString& key) const {
    return cell(index, ItemColumnOfKey(key));
}

// Writing the text already there emits nothing, so repeated identical updates cost no redraw.
void ItemsList::setCell(int index, int column, const QString& text) {
    if (index < 0 || index >= count() || column < 1 || column > ItemColumnCount) return;
    QString& c = m_rows[size_t(index)].at(column);
    if (c == text) return;
    c = text;
    emit changed(index, index, column, column);
    // The bar of the Progress cell is drawn from the fraction.
    if (column == ColPercent) emit changed(index, index, ColProgress, ColProgress);
}

void ItemsList::setCell(int index, const QString& key, const QString& text) {
    setCell(index, ItemColumnOfKey(key), text);
}

// The whole row is reported changed even when the record is equal to the old one.
void ItemsList::setRecord(int index, const ItemRecord& record) {
    if (index < 0 || index >= count()) return;
    m_rows[size_t(index)] = record;
    emit changed(index, index, 1, ItemColumnCount);
}

// Appending at the end moves no other row, so a valid map only needs the new entry.
ItemId ItemsList::append(ItemRecord record) {
    const int at = count();
    const ItemId id = nextId();
    emit aboutToInsert(at, at);
    m_rows.push_back(std::move(record));
    m_ids.push_back(id);
    if (m_rowOfIdValid) m_rowOfId.insert(id, at);
    emit inserted(at, at);
    return id;
}

// Example: with 3 rows and 2 records, views get aboutToInsert(3, 4). The map is dropped rather
// than extended here.
void ItemsList::append(std::vector<ItemRecord> records) {
    if (records.empty()) return;
    const int first = count();
    const int last = first + int(records.size()) - 1;
    emit aboutToInsert(first, last);
    m_rows.reserve(m_rows.size() + records.size());
    for (ItemRecord& r : records) {
        m_rows.push_back(std::move(r));
        m_ids.push_back(nextId());
    }
    m_rowOfIdValid = false;
    emit inserted(first, last);
}

// Every row gets a fresh id, so ids held from the old rows no longer find anything.
void ItemsList::setRecords(std::vector<ItemRecord> records) {
    std::vector<ItemId> ids(records.size());
    for (ItemId& id : ids)
        id = nextId();
    setRows(std::move(records), std::move(ids));
}

// Rows after the removed one shift up, so their map entries are stale and the map is dropped.
void ItemsList::remove(int index) {
    if (index < 0 || index >= count()) return;
    emit aboutToRemove(index, index);
    m_rows.erase(m_rows.begin() + index);
    m_ids.erase(m_ids.begin() + index);
    m_rowOfIdValid = false;
    emit removed(index, index);
}

// An already empty list emits no reset.
void ItemsList::clear() {
    if (m_rows.empty()) return;
    std::vector<ItemRecord> none;
    setRows(std::move(none), {});
}

// The ids travel with the rows, so an id keeps finding its record; the map is patched in place,
// and views see two full-row changes rather than a move.
void ItemsList::exchange(int a, int b) {
    const int n = count();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
    std::swap(m_rows[size_t(a)], m_rows[size_t(b)]);
    std::swap(m_ids[size_t(a)], m_ids[size_t(b)]);
    if (m_rowOfIdValid) {
        m_rowOfId[m_ids[size_t(a)]] = a;
        m_rowOfId[m_ids[size_t(b)]] = b;
    }
    emit changed(a, a, 1, ItemColumnCount);
    emit changed(b, b, 1, ItemColumnCount);
}

// Only exactly "1" counts as marked.
bool ItemsList::isMarked(int index) const {
    return index >= 0 && index < count() && m_rows[size_t(index)].Inc == QLatin1String("1");
}

void ItemsList::setMark(int index, bool marked) {
    setCell(index, ColInc, marked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Marks are written directly, bypassing setCell, so one signal covers every row, sent even if no
// mark changed.
void ItemsList::setAllMarks(bool marked) {
    if (m_rows.empty()) return;
    const QString mark = marked ? QStringLiteral("1") : QStringLiteral("0");
    for (ItemRecord& r : m_rows)
        r.Inc = mark;
    emit changed(0, count() - 1, ColInc, ColInc);
}

bool ItemsList::anyMarked() const {
    for (const ItemRecord& r : m_rows)
        if (r.Inc == QLatin1String("1")) return true;
    return false;
}

// The row is found by id, so a progress report reaches its row after reordering, and gives false
// once the row is removed. The signal spans ColProgress to ColPercent, columns 7 to 25.
bool ItemsList::DrowProgress(ItemId id, const QString& sText, bool bPercent) {
    const int i = indexOf(id);
    if (i < 0) return false;
    ItemRecord& r = m_rows[size_t(i)];
    const QString progress = r.Progress, percent = r.COL_PERCENT;
    SetProgress(r, sText, bPercent);
    if (r.Progress != progress || r.COL_PERCENT != percent) emit changed(i, i, ColProgress, ColPercent);
    return true;
}

// Three-way: m_base is what was last read or written, m_rows holds local edits and disk holds the
// other writer's. The base, stamp and error are updated even when the merge changes nothing. A
// merged row keeps the id of the first unused current row with the same Source that equals it in
// every field; two identical rows take the two old ids in order, and edited rows get new ids.
bool ItemsList::mergeFromDisk(const ItemsListContent& disk) {
    std::vector<ItemRecord> merged = MergeListChanges(m_base, m_rows, disk.items);
    m_base = disk.items;
    m_stamp = disk.stamp;
    m_readError.clear();
    if (merged == m_rows) return false;
    // A row that stays keeps its id: the same record, taken in the rows' order.
    QHash<QString, std::vector<int>> bySource;
    for (size_t i = 0; i < m_rows.size(); ++i)
        bySource[m_rows[i].Source].push_back(int(i));
    std::vector<bool> taken(m_rows.size(), false);
    std::vector<ItemId> ids;
    ids.reserve(merged.size());
    for (const ItemRecord& r : merged) {
        ItemId id = 0;
        const auto candidates = bySource.constFind(r.Source);
        if (candidates != bySource.constEnd()) {
            for (int i : *candidates) {
                if (taken[size_t(i)] || !(m_rows[size_t(i)] == r)) continue;
                taken[size_t(i)] = true;
                id = m_ids[size_t(i)];
                break;
            }
        }
        ids.push_back(id ? id : nextId());
    }
    setRows(std::move(merged), std::move(ids));
    return true;
}

// On failure the base and stamp stay as they were. On success the stamp is read again, so the
// watcher's next look finds it equal and does not treat this save as another writer's.
SaveResult ItemsList::write() {
    if (const SaveResult r = WriteItemsListFile(m_path, m_rows); !r) return r;
    m_base = m_rows;
    m_stamp = StampOfListFile(m_path);
    return {};
}

// An empty function counts as a change made, so Save always writes.
SaveResult ItemsList::Save() {
    return Update({});
}

// Under the lock, another writer's save is merged in first and the change runs on the merged rows,
// so neither edit overwrites the other. A change that returns false writes nothing, unless the
// file is missing, which is then created. reloaded is emitted only after the lock is released,
// even when the write fails.
SaveResult ItemsList::Update(const std::function<bool(ItemsList&)>& change) {
    if (m_path.isEmpty()) return SaveResult::Failed(QStringLiteral("the list has no file"));
    // A list that could not be read is not written over as if it were empty.
    if (!m_readError.isEmpty())
        return SaveResult::Failed(QStringLiteral("its file could not be read (") + m_readError +
                                  QLatin1Char(')'));
    bool merged = false;
    SaveResult result;
    {
        ListLock lock(m_path);
        if (!lock.held()) return SaveResult::Failed(lock.error());
        const ListFileStamp now = StampOfListFile(m_path);
        if (now.exists && now != m_stamp) {
            // Another process wrote the list since this one last read it, and the watcher has
            // not told yet: its change goes in with this one.
            const ItemsListContent disk = ReadItemsListFile(m_path, m_sourceExists);
            if (!disk.readable())
                return SaveResult::Failed(QStringLiteral("its file cannot be read (") + disk.error +
                                          QLatin1Char(')'));
            if (!disk.isList) return SaveResult::Failed(QStringLiteral("its file is not an items list"));
            merged = mergeFromDisk(disk);
        }
        const bool changed = !change || change(*this);
        if (changed || !now.exists) result = write();
    }
    if (merged) emit reloaded();
    return result;
}

// The watch is set again first because a file put in place by a save is a new file the watcher no
// longer follows. An unreadable file is passed over and the rows are kept. Returns true only when
// the rows changed.
bool ItemsList::ReloadIfChangedOnDisk() {
    if (m_path.isEmpty()) return false;
    rewatch();
    const ListFileStamp now = StampOfListFile(m_path);
    // Removed, or this list's own save: nothing to take in.
    if (!now.exists || now == m_stamp) return false;
    const ItemsListContent disk = ReadItemsListFile(m_path, m_sourceExists);
    if (!disk.readable()) return false;
    if (!mergeFromDisk(disk)) return false;
    emit reloaded();
    return true;
}

// Calling it with the state already in place does nothing. The watcher is a child of this list,
// and both its signals lead to the same reload, which filters by stamp.
void ItemsList::setWatching(bool on) {
    if (on == (m_watcher != nullptr)) return;
    if (!on) {
        delete m_watcher;
        m_watcher = nullptr;
        return;
    }
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { ReloadIfChangedOnDisk(); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { ReloadIfChangedOnDisk(); });
    rewatch();
}

// The empty checks matter because QFileSystemWatcher warns when it is given an empty list of
// paths. Each path is added only if it exists as a folder or file, since the watcher cannot follow
// a path that is not there.
void ItemsList::rewatch() {
    if (!m_watcher) return;
    if (!m_watcher->files().isEmpty()) m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    if (m_path.isEmpty()) return;
    // A save puts a new file in place, which only the folder sees; a writer that changes the
    // file where it is shows on the file itself.
    const QString folder = GetParentFolder(m_path);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) m_watcher->addPath(folder);
    if (QFileInfo(m_path).isFile()) m_watcher->addPath(m_path);
}

} // namespace rb
