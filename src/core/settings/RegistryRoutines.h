#pragma once
// The one class through which settings are read and written: a registry of keys and typed
// values kept in one SQLite database. Every call opens and closes its own connection, so any
// number of instances and processes may address the same keys.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace rb {

constexpr qint32 HKEY_CURRENT_USER_ = static_cast<qint32>(0x80000001u);
constexpr qint32 HKEY_LOCAL_MACHINE_ = static_cast<qint32>(0x80000002u);

enum RegType : qint32 { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };

// How a write into the store ended. Busy: another process held the store's write lock for
// longer than a call waits; Failed: the store cannot be written at all.
enum class StoreResult { Written, Busy, Failed };

// How long a call waits for another process's write lock before it gives up.
constexpr int kStoreLockWaitMs = 2000;

class RegistryRoutines {
public:
    qint32 hkey = HKEY_LOCAL_MACHINE_;
    QString KeyRoot;
    QString Subkey;

    bool KeyExists() const;
    // Strings come back as QString, binary as QByteArray, numbers as int; the default on any miss.
    QVariant GetRegistryValue(const QString& ValueName, const QVariant& DefaultValue = QVariant()) const;
    bool SetRegistryValue(const QString& ValueName, const QVariant& value, qint32 DType) const;
    // 0 when deleted; otherwise a non-zero status (2: not found).
    qint32 DeleteValue(const QString& ValueName) const;
    bool DeleteKey(const QString& KeyName) const;
    // Creates KeyRoot\KeyName (KeyRoot\Subkey when omitted) with every missing level; returns
    // the key's path, or "" when it could not be created.
    QString CreateKey(const QString& KeyName = QString()) const;
    QStringList EnumRegistryKeys(qint32 hkey, const QString& KeyName) const;
    QList<QPair<QString, QVariant>> EnumRegistryValues(qint32 hkey, const QString& KeyName) const;
    // There is no remote registry on this platform: the connection always fails.
    QVariant ReadRemoteRegistryValue(const QString& sRemoteComputer, qint32 hkey, const QString& ValueName,
                                     const QString& KeyPath = QString()) const;
    bool WriteRemoteRegistryValue(const QString& sRemoteComputer, qint32 hkey, const QString& ValueName,
                                  const QVariant& value, qint32 DType,
                                  const QString& KeyPath = QString()) const;

    static QString TrimNull(QString& item);

    // The database file; <config dir>/registry.db unless a test points it elsewhere.
    static QString StorePath();
    static void SetStorePath(const QString& path);
    // Tries a write that is then rolled back, without waiting for a lock, and notes a store
    // that cannot be written (read-only, a folder in its place, ...) for TakeStoreProblem.
    static void CheckStoreWritable();
    // What went wrong with the store since the last call: a damaged file moved aside and
    // replaced, lost tables made again, a store that cannot be written. Told once.
    static QString TakeStoreProblem();

private:
    friend class RegistryBatch;
    QString workingKey() const;
};

// Writes that land together in one transaction, so that another process sees all of them or
// none. As with SetRegistryValue, a value whose key does not exist is skipped, not created.
class RegistryBatch {
public:
    // Creates the working key of `at` (with its missing parents).
    void CreateKey(const RegistryRoutines& at);
    void SetValue(const RegistryRoutines& at, const QString& ValueName, const QVariant& value, qint32 DType);
    bool isEmpty() const { return m_ops.isEmpty(); }
    // Waits at most kStoreLockWaitMs for the write lock; nothing is written unless all is.
    [[nodiscard]] StoreResult Commit() const;

private:
    struct Op {
        bool createKey = false;
        QString key;
        QString name;
        QVariant value;
        qint32 type = REG_SZ;
    };
    QList<Op> m_ops;
};

// Expands $NAME, ${NAME} and %NAME% references from the environment; unknown names stay as written.
QString ExpandEnvironmentStrings(const QString& text);

} // namespace rb
