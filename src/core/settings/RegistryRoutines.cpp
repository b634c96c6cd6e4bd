/*
 * Keeps a registry of keys and typed values in an SQLite file: every public call opens its own
 * Conn, which creates or repairs the schema, then runs Stmt queries on reg_keys and reg_values.
 * Keys are stored as normalised paths whose first part is the hive in hex; hive roots exist
 * without a row. Values are encoded to the registry's byte layout on write and decoded one way for
 * reading and another for enumeration. Problems met while opening or checking the store collect in
 * a shared text, guarded by the same mutex as the store path, until TakeStoreProblem hands them
 * out.
 */
#include "RegistryRoutines.h"

#include "AppPaths.h"
#include "core/files/FileHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

namespace rb {

namespace {

// Guards both g_storePath and g_problem.
QMutex g_pathMutex;
QString g_storePath;
QString g_problem;

// A key is addressed as "<hive>\<path>" with no leading, trailing or doubled separators.
QString normaliseKey(qint32 hive, const QString& path) {
    // Empty parts are dropped, so leading, trailing and doubled separators vanish: hive
    // HKEY_LOCAL_MACHINE_ with "\Software\\App\" gives "80000002\Software\App", and an empty path
    // gives just "80000002".
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return QString::number(static_cast<quint32>(hive), 16) +
           (parts.isEmpty() ? QString() : QLatin1Char('\\') + parts.join(QLatin1Char('\\')));
}

bool isHiveRoot(const QString& key) {
    // Only the bare hive part lacks a separator, since normaliseKey never leaves one at the start
    // or end.
    return !key.contains(QLatin1Char('\\'));
}

void noteProblem(const QString& text) {
    qWarning("%s", qPrintable(text));
    QMutexLocker lock(&g_pathMutex);
    // The same text noted twice is kept once; separate problems are joined by a blank line.
    if (g_problem.contains(text)) return;
    if (!g_problem.isEmpty()) g_problem += QStringLiteral("\n\n");
    g_problem += text;
}

int primary(int rc) {
    // Extended result codes carry their primary code in the low byte, so comparing this against
    // SQLITE_BUSY and the like also catches their extended variants.
    return rc & 0xff;
}

// One connection per call. Opening checks the schema and, when the file is not a usable
// database, moves it aside and starts a fresh one.
class Conn {
public:
    // The default waits kStoreLockWaitMs for another connection's lock; recovery from a damaged
    // file is allowed once.
    explicit Conn(int lockWaitMs = kStoreLockWaitMs) { open(lockWaitMs, true); }
    ~Conn() {
        if (m_db) sqlite3_close_v2(m_db);
    }
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;
    sqlite3* db() const { return m_db; }
    explicit operator bool() const { return m_db != nullptr; }
    // Why opening failed (an SQLite result code); SQLITE_OK when it did not.
    int error() const { return m_error; }

private:
    sqlite3* m_db = nullptr;
    int m_error = SQLITE_OK;

    void open(int lockWaitMs, bool mayRecover) {
        const QString path = RegistryRoutines::StorePath();
        // Makes the folder part of the path, everything up to the last slash, before SQLite tries
        // to create the file in it.
        MakeFolder(path.left(path.lastIndexOf(QLatin1Char('/')) + 1));
        m_error =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
        // A failed sqlite3_open_v2 may still hand back a handle, so it is closed while m_error
        // keeps the open result.
        if (m_error != SQLITE_OK) {
            close();
            return;
        }
        // The timeout applies to every statement on this connection, the schema check just below
        // included.
        sqlite3_busy_timeout(m_db, lockWaitMs);
        const int rc = ensureSchema();
        if (rc == SQLITE_OK) {
            // Write-ahead logging keeps the store whole through a crash; NORMAL skips the
            // sync of every single commit, which settings do not need.
            sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            return;
        }
        // After a schema failure the read-write handle is dropped and m_error holds the schema
        // result, which error() reports unless a fallback below opens the store.
        close();
        m_error = rc;
        // A store on a read-only mount cannot even be read in WAL mode (its shared-memory
        // file cannot be made); nothing else changes it there, so it is read as immutable.
        if (primary(rc) == SQLITE_READONLY && openImmutable(path)) return;
        // Only a file that is not a database or is corrupt is moved aside, and only on the first
        // attempt: the nested open passes false, so a second failure leaves the connection closed
        // instead of recursing again.
        if ((primary(rc) == SQLITE_NOTADB || primary(rc) == SQLITE_CORRUPT) && mayRecover) {
            moveAside(path);
            open(lockWaitMs, false);
        }
    }

    bool openImmutable(const QString& path) {
        // The immutable URI parameter makes SQLite skip locking and the shared-memory file; the
        // open only counts when both tables are present.
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
        if (sqlite3_open_v2(uri.constData(), &m_db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX,
                            nullptr) == SQLITE_OK &&
            tableCount() == 2)
            return true;
        close();
        return false;
    }

    void close() {
        if (m_db) sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    // How many of the store's two tables exist; -1 (and the error in m_error) when the
    // file cannot be read as a database.
    int tableCount() {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db,
                                    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                    "name IN ('reg_keys', 'reg_values')",
                                    -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            m_error = sqlite3_extended_errcode(m_db);
            return -1;
        }
        rc = sqlite3_step(st);
        // A failed step gives -1, the same as a failed prepare, so callers treat both as an
        // unreadable file.
        const int count = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        if (rc != SQLITE_ROW) m_error = sqlite3_extended_errcode(m_db);
        sqlite3_finalize(st);
        return count;
    }

    int ensureSchema() {
        const int tables = tableCount();
        // The extended code of an unreadable file goes back to open(), which decides whether to
        // move it aside.
        if (tables < 0) return m_error;
        if (tables == 2) return SQLITE_OK;
        // A store with only one of its tables, or one that was set up before, lost a table:
        // it is made again and the user is told, as with a damaged file.
        sqlite3_stmt* st = nullptr;
        int version = 0;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // Making the schema sets user_version to 1, so zero tables with a version of 1 or more
        // also counts as lost; a brand-new empty file has version 0 and no tables and is set up
        // without a note.
        const bool lost = tables == 1 || version >= 1;
        // Tables and version are made in one immediate transaction, so a second process doing the
        // same either waits or finds them there; IF NOT EXISTS keeps a table that survived.
        const char* ddl = "BEGIN IMMEDIATE;"
                          "CREATE TABLE IF NOT EXISTS reg_keys(path TEXT PRIMARY KEY COLLATE NOCASE);"
                          "CREATE TABLE IF NOT EXISTS reg_values(key TEXT NOT NULL COLLATE NOCASE,"
                          " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB,"
                          " PRIMARY KEY(key, name));"
                          "PRAGMA user_version = 1;"
                          "COMMIT;";
        const int rc = sqlite3_exec(m_db, ddl, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const int err = sqlite3_extended_errcode(m_db);
            // The rollback ends a transaction that BEGIN IMMEDIATE may have opened, so the
            // connection is not left inside it.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return err;
        }
        // journal_mode cannot change inside a transaction, so WAL is switched on after the commit;
        // the mode is kept in the file itself.
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (lost)
            noteProblem(QStringLiteral("Part of the settings store %1 was missing and has been made again. "
                                       "The settings kept there are back at their defaults.")
                            .arg(RegistryRoutines::StorePath()));
        return SQLITE_OK;
    }

    static void moveAside(const QString& path) {
        // The suffix carries the local date and time to the second, so separate recoveries keep
        // separate copies.
        const QString aside = path + QStringLiteral(".damaged-") +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QFile::rename(path, aside);
        // Leftover -wal and -shm files belong to the moved file and are removed so the fresh store
        // does not pick them up.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        noteProblem(QStringLiteral(
                        "The settings store %1 could not be read. It was moved to %2 and a new one was made.")
                        .arg(path, aside));
    }
};

// Owns one prepared statement; a failed prepare leaves it null, and step() then reports
// SQLITE_ERROR without calling SQLite.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Stmt() { sqlite3_finalize(m_st); }
    explicit operator bool() const { return m_st != nullptr; }
    Stmt& bind(int i, const QString& s) {
        const QByteArray u = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, as u is destroyed when bind returns; bind
        // indexes start at 1, column indexes at 0.
        sqlite3_bind_text(m_st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, qint64 v) {
        sqlite3_bind_int64(m_st, i, v);
        return *this;
    }
    Stmt& bindBlob(int i, const QByteArray& b) {
        sqlite3_bind_blob(m_st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    int step() { return m_st ? sqlite3_step(m_st) : SQLITE_ERROR; }
    QString text(int c) const {
        // Column text is fetched before its byte count, so the count matches the UTF-8 form just
        // returned.
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, c)),
                                 sqlite3_column_bytes(m_st, c));
    }
    qint64 integer(int c) const { return sqlite3_column_int64(m_st, c); }
    QByteArray blob(int c) const {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_st, c)),
                          sqlite3_column_bytes(m_st, c));
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

bool keyExists(sqlite3* db, const QString& key) {
    // Hive roots have no row in reg_keys yet always count as existing.
    if (isHiveRoot(key)) return true;
    Stmt st(db, "SELECT 1 FROM reg_keys WHERE path = ?1");
    return st.bind(1, key).step() == SQLITE_ROW;
}

// Only these five types have an encoding and decoding; writes skip any other.
bool validType(qint32 t) {
    return t == REG_SZ || t == REG_EXPAND_SZ || t == REG_BINARY || t == REG_DWORD || t == REG_MULTI_SZ;
}

// The stored bytes of a value, as the registry keeps them.
QByteArray encode(const QVariant& value, qint32 type) {
    // Strings get one terminating NUL and REG_MULTI_SZ two, as the registry lays them out: "ab" is
    // stored as the three bytes a, b, 0.
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return value.toString().toUtf8() + QByteArray(1, '\0');
    case REG_MULTI_SZ:
        return value.toString().toUtf8() + QByteArray(2, '\0');
    case REG_BINARY:
        return value.toByteArray();
    case REG_DWORD: {
        QByteArray b(4, '\0');
        // The value is narrowed to 32 bits and stored little-endian, so 1 becomes 01 00 00 00 on
        // any host.
        qToLittleEndian<qint32>(static_cast<qint32>(value.toLongLong()), b.data());
        return b;
    }
    default:
        return {};
    }
}

// Reading converts by type; an invalid QVariant means "use the fallback".
QVariant decodeForRead(qint32 type, const QByteArray& data) {
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // An empty blob has no terminator to strip and reads as a miss; otherwise the last byte,
        // the NUL added by encode, is dropped.
        if (data.isEmpty()) return {};
        QString s = QString::fromUtf8(data.left(data.size() - 1));
        return type == REG_EXPAND_SZ ? QVariant(ExpandEnvironmentStrings(s)) : QVariant(s);
    }
    case REG_BINARY:
        return data;
    case REG_DWORD:
        // Fewer than four bytes cannot hold a DWORD and give the fallback.
        if (data.size() < 4) return {};
        return QVariant(qFromLittleEndian<qint32>(data.constData()));
    case REG_MULTI_SZ: {
        if (data.size() < 2) return {};
        const QByteArray body = data.left(data.size() - 2);
        const int nul = body.indexOf('\0');
        // Falls back when the first string is empty; otherwise the whole body is returned, inner
        // NULs included.
        if ((nul < 0 ? body : body.left(nul)).isEmpty()) return {};
        return QString::fromUtf8(body);
    }
    default:
        return {};
    }
}

QVariant decodeForEnum(qint32 type, const QByteArray& data) {
    switch (type) {
    case REG_SZ:
        return data.isEmpty() ? QString() : QString::fromUtf8(data.left(data.size() - 1));
    case REG_EXPAND_SZ: {
        if (data.isEmpty()) return QString();
        QString s = ExpandEnvironmentStrings(QString::fromUtf8(data.left(data.size() - 1)));
        // The expanded text is cut at its first NUL, if it has one.
        return RegistryRoutines::TrimNull(s);
    }
    case REG_BINARY: {
        QStringList hex;
        for (const char c : data)
            hex << QStringLiteral("%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
        return hex.join(QLatin1Char(' '));
    }
    case REG_DWORD:
        // Unlike reading, a short DWORD enumerates as 0 rather than as a miss.
        return data.size() < 4 ? QVariant(0) : QVariant(qFromLittleEndian<qint32>(data.constData()));
    case REG_MULTI_SZ: {
        QByteArray body = data.size() >= 2 ? data.left(data.size() - 2) : QByteArray();
        // Inner NULs become commas, so "a\0b\0\0" lists as "a,b".
        body.replace('\0', ',');
        return QString::fromUtf8(body);
    }
    default:
        return {};
    }
}

QVariant readValue(const QString& key, const QString& name, const QVariant& fallback) {
    Conn c;
    // A value under a missing key is never looked up; any miss, an undecodable blob included,
    // gives the fallback.
    if (!c || !keyExists(c.db(), key)) return fallback;
    Stmt st(c.db(), "SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2");
    if (st.bind(1, key).bind(2, name).step() != SQLITE_ROW) return fallback;
    const QVariant v = decodeForRead(static_cast<qint32>(st.integer(0)), st.blob(1));
    return v.isValid() ? v : fallback;
}

int upsertValue(sqlite3* db, const QString& key, const QString& name, const QVariant& value, qint32 type) {
    // Key and name compare without case (NOCASE columns), so writing "Width" over "width" replaces
    // type and data in the existing row, which keeps its stored name and rowid.
    Stmt st(db, "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    return st.bind(1, key).bind(2, name).bind(3, type).bindBlob(4, encode(value, type)).step();
}

// Adds the key and every missing level above it; SQLITE_DONE when all are there.
int insertKey(sqlite3* db, const QString& key) {
    // Walks outwards from the hive: "80000002\A\B" inserts "80000002\A" and then "80000002\A\B",
    // never the hive part itself; rows already present are ignored, so repeating the call changes
    // nothing.
    const QStringList parts = key.split(QLatin1Char('\\'));
    QString built = parts.first();
    for (int i = 1; i < parts.size(); ++i) {
        built += QLatin1Char('\\') + parts[i];
        Stmt st(db, "INSERT OR IGNORE INTO reg_keys(path) VALUES(?1)");
        const int rc = st.bind(1, built).step();
        // The first failing insert stops the walk and hands its code to the caller, which owns the
        // transaction.
        if (rc != SQLITE_DONE) return rc;
    }
    return SQLITE_DONE;
}

bool writeValue(const QString& key, const QString& name, const QVariant& value, qint32 type) {
    Conn c;
    // A value needs an existing key; an unknown type writes nothing and the call returns true.
    if (!c || !keyExists(c.db(), key)) return false;
    if (!validType(type)) return true;
    return upsertValue(c.db(), key, name, value, type) == SQLITE_DONE;
}

} // namespace

QString RegistryRoutines::StorePath() {
    QMutexLocker lock(&g_pathMutex);
    // A path set through SetStorePath wins; setting an empty one goes back to the config folder.
    if (!g_storePath.isEmpty()) return g_storePath;
    return ConfigDir() + QStringLiteral("registry.db");
}

void RegistryRoutines::SetStorePath(const QString& path) {
    QMutexLocker lock(&g_pathMutex);
    g_storePath = path;
}

void RegistryRoutines::CheckStoreWritable() {
    const QString path = StorePath();
    // No waiting here: a store that another process is writing is busy, not broken.
    Conn c(0);
    // When the connection could not be made, its open or schema result from c.error() is judged
    // instead.
    int rc = c ? sqlite3_exec(c.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : c.error();
    if (c && rc == SQLITE_OK) {
        // A real write, rolled back: the empty key is never a key of the store.
        rc = upsertValue(c.db(), QString(), QString(), QString(), REG_SZ);
        // SQLITE_DONE stays as success; any other step result is replaced by the connection's
        // extended code for the checks below.
        if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(c.db());
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (c) {
        rc = sqlite3_extended_errcode(c.db());
    }
    // Busy or locked means another writer holds the store, which is not noted as a problem.
    if (rc == SQLITE_OK || rc == SQLITE_DONE || primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED)
        return;
    QString reason;
    // A folder at the store path is checked first so that its reason wins over the SQLite one.
    if (QFileInfo(path).isDir())
        reason = QStringLiteral("a folder is in its place");
    else if (primary(rc) == SQLITE_READONLY)
        reason = QStringLiteral("it is read-only");
    else
        reason = QString::fromUtf8(sqlite3_errstr(rc));
    noteProblem(QStringLiteral(
                    "The settings store %1 cannot be written (%2). Changes to the settings will not be kept.")
                    .arg(path, reason));
}

QString RegistryRoutines::TakeStoreProblem() {
    QMutexLocker lock(&g_pathMutex);
    // The text is emptied under the mutex, so a concurrent noteProblem lands either in this answer
    // or in the next.
    return std::exchange(g_problem, QString());
}

void RegistryBatch::CreateKey(const RegistryRoutines& at) {
    // The working key is computed now, so later changes to `at` do not reach the batch.
    m_ops.append({true, at.workingKey(), {}, {}, REG_SZ});
}

void RegistryBatch::SetValue(const RegistryRoutines& at, const QString& ValueName, const QVariant& value,
                             qint32 DType) {
    m_ops.append({false, at.workingKey(), ValueName, value, DType});
}

StoreResult RegistryBatch::Commit() const {
    Conn c;
    if (!c) return StoreResult::Failed;
    // BEGIN IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so a busy
    // store shows up here rather than partway through the ops.
    int rc = sqlite3_exec(c.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        // Starting at SQLITE_DONE lets an empty batch commit and lets skipped value ops (unknown
        // type or missing key) keep the previous success.
        rc = SQLITE_DONE;
        for (const Op& op : m_ops) {
            if (op.createKey)
                rc = insertKey(c.db(), op.key);
            else if (validType(op.type) && keyExists(c.db(), op.key))
                rc = upsertValue(c.db(), op.key, op.name, op.value, op.type);
            if (rc != SQLITE_DONE) break;
        }
        if (rc == SQLITE_DONE) rc = sqlite3_exec(c.db(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return StoreResult::Written;
        // A failure in an op or in COMMIT is turned into the extended code and the whole batch is
        // rolled back.
        rc = sqlite3_extended_errcode(c.db());
        sqlite3_exec(c.db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Busy and locked map to Busy, so callers can tell a held lock from a store that cannot be
    // written.
    if (primary(rc) == SQLITE_BUSY || primary(rc) == SQLITE_LOCKED) return StoreResult::Busy;
    qWarning("The settings store could not be written: %s", sqlite3_errstr(rc));
    return StoreResult::Failed;
}

QString RegistryRoutines::workingKey() const {
    // An empty KeyRoot or Subkey adds only empty parts, which normaliseKey drops.
    return normaliseKey(hkey, KeyRoot + QLatin1Char('\\') + Subkey);
}

bool RegistryRoutines::KeyExists() const {
    Conn c;
    return c && keyExists(c.db(), workingKey());
}

QVariant RegistryRoutines::GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue) const {
    return readValue(workingKey(), ValueName, DefaultValue);
}

bool RegistryRoutines::SetRegistryValue(const QString& ValueName, const QVariant& value, qint32 DType) const {
    return writeValue(workingKey(), ValueName, value, DType);
}

qint32 RegistryRoutines::DeleteValue(const QString& ValueName) const {
    Conn c;
    // Returns 1 when the store cannot be opened or the delete fails, 2 when the key or the value
    // is missing, 0 when a row was removed.
    if (!c) return 1;
    const QString key = workingKey();
    if (!keyExists(c.db(), key)) return 2;
    Stmt st(c.db(), "DELETE FROM reg_values WHERE key = ?1 AND name = ?2");
    if (st.bind(1, key).bind(2, ValueName).step() != SQLITE_DONE) return 1;
    // Counts the rows this DELETE removed; zero means there was no such value.
    return sqlite3_changes(c.db()) > 0 ? 0 : 2;
}

bool RegistryRoutines::DeleteKey(const QString& KeyName) const {
    // KeyName is taken under KeyRoot, not under Subkey.
    const QString key = normaliseKey(hkey, KeyRoot + QLatin1Char('\\') + KeyName);
    // A hive root is refused: it has no row, and the patterns below would take every key of the
    // hive.
    if (isHiveRoot(key)) return false;
    Conn c;
    if (!c) return false;
    // The key goes with everything below it, in one transaction.
    if (sqlite3_exec(c.db(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Stmt a(c.db(), "DELETE FROM reg_values WHERE key = ?1 OR key LIKE ?2 ESCAPE '^'");
    Stmt b(c.db(), "DELETE FROM reg_keys WHERE path = ?1 OR path LIKE ?2 ESCAPE '^'");
    QString pattern = key;
    // '^' is the LIKE escape, so '^', '%' and '_' in the key are escaped to match literally:
    // "80000002\App_1" becomes "80000002\App^_1\%", which matches only paths below it.
    pattern.replace(QLatin1Char('^'), QStringLiteral("^^"))
        .replace(QLatin1Char('%'), QStringLiteral("^%"))
        .replace(QLatin1Char('_'), QStringLiteral("^_"));
    pattern += QStringLiteral("\\%");
    const bool ok = a.bind(1, key).bind(2, pattern).step() == SQLITE_DONE &&
                    b.bind(1, key).bind(2, pattern).step() == SQLITE_DONE;
    // sqlite3_changes reports the most recent statement, the reg_keys delete, so the result is
    // true only when a key row was removed.
    const int changed = sqlite3_changes(c.db());
    sqlite3_exec(c.db(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    return ok && changed > 0;
}

QString RegistryRoutines::CreateKey(const QString& KeyName) const {
    // A null KeyName falls back to Subkey, while an empty but non-null one means KeyRoot itself.
    const QString key =
        normaliseKey(hkey, KeyRoot + QLatin1Char('\\') + (KeyName.isNull() ? Subkey : KeyName));
    RegistryRoutines at = *this;
    at.Subkey = KeyName.isNull() ? Subkey : KeyName;
    RegistryBatch batch;
    batch.CreateKey(at);
    // section(..., 1) drops the hive part, so "80000002\Software\App" returns "Software\App"; any
    // commit result other than Written gives an empty string.
    return batch.Commit() == StoreResult::Written ? key.section(QLatin1Char('\\'), 1) : QString();
}

QStringList RegistryRoutines::EnumRegistryKeys(qint32 handle, const QString& KeyName) const {
    QStringList out;
    // The key comes from the given handle and KeyName alone, not from hkey, KeyRoot or Subkey.
    const QString key = normaliseKey(handle, KeyName);
    Conn c;
    if (!c || !keyExists(c.db(), key)) return out;
    // Selects every descendant by its case-insensitive prefix "<key>\" in insertion order; only
    // direct children are kept below.
    Stmt st(c.db(), "SELECT path FROM reg_keys WHERE substr(path, 1, length(?1) + 1) = ?1 || '\\' COLLATE "
                    "NOCASE ORDER BY rowid");
    st.bind(1, key);
    while (st.step() == SQLITE_ROW) {
        // rest is the path after "<key>\": "A" is a child and kept, "A\B" is a grandchild and
        // skipped, and repeats are dropped.
        const QString rest = st.text(0).mid(key.size() + 1);
        if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\')) && !out.contains(rest)) out << rest;
    }
    return out;
}

QList<QPair<QString, QVariant>> RegistryRoutines::EnumRegistryValues(qint32 handle,
                                                                     const QString& KeyName) const {
    QList<QPair<QString, QVariant>> out;
    const QString key = normaliseKey(handle, KeyName);
    Conn c;
    if (!c || !keyExists(c.db(), key)) return out;
    // Values come in insertion order and are decoded for display by decodeForEnum, not as
    // GetRegistryValue reads them.
    Stmt st(c.db(), "SELECT name, type, data FROM reg_values WHERE key = ?1 ORDER BY rowid");
    st.bind(1, key);
    while (st.step() == SQLITE_ROW)
        out.append({st.text(0), decodeForEnum(static_cast<qint32>(st.integer(1)), st.blob(2))});
    return out;
}

QVariant RegistryRoutines::ReadRemoteRegistryValue(const QString&, qint32, const QString&,
                                                   const QString&) const {
    return QStringLiteral("Error!");
}

bool RegistryRoutines::WriteRemoteRegistryValue(const QString&, qint32, const QString&, const QVariant&,
                                                qint32, const QString&) const {
    return false;
}

// Cuts item in place at its first NUL and returns a copy; without a NUL it is left as it was.
QString RegistryRoutines::TrimNull(QString& item) {
    const int nul = item.indexOf(QChar(0));
    if (nul >= 0) item.truncate(nul);
    return item;
}

QString ExpandEnvironmentStrings(const QString& text) {
    // Three alternatives with one capture group each, for %NAME%, ${NAME} and $NAME; names start
    // with a letter or underscore.
    static const QRegularExpression re(QStringLiteral(
        R"(%([A-Za-z_][A-Za-z0-9_]*)%|\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*))"));
    QString out;
    int last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        QString name = m.captured(1);
        if (name.isEmpty()) name = m.captured(2);
        // Only the alternative that matched has a non-empty capture.
        if (name.isEmpty()) name = m.captured(3);
        out += text.mid(last, m.capturedStart() - last);
        const QByteArray v = qgetenv(name.toLocal8Bit().constData());
        // A variable that is set but empty expands to nothing, while an unset one keeps the
        // reference as written: with HOME=/h, "%HOME%/x" gives "/h/x", and "$NOPE" stays "$NOPE"
        // when NOPE is unset.
        out += qEnvironmentVariableIsSet(name.toLocal8Bit().constData()) ? QString::fromLocal8Bit(v)
                                                                         : m.captured(0);
        last = m.capturedEnd();
    }
    // Text after the last match is kept unchanged.
    out += text.mid(last);
    return out;
}

} // namespace rb
