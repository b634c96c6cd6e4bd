#pragma once
// Another process holding the settings store's write lock, as a user's `sqlite3` shell with
// `BEGIN IMMEDIATE;` typed into it does, for as long as this object lives.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace rb::test {

class StoreLock {
public:
    explicit StoreLock(const QString& store) {
        m_proc.start(QStringLiteral(RB_REGISTRY_WRITER), {store, QStringLiteral("--lock")});
        while (!m_proc.canReadLine() && m_proc.waitForReadyRead(-1)) {
        }
        m_held = m_proc.readLine().trimmed() == "locked";
    }
    ~StoreLock() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (m_proc.state() == QProcess::NotRunning) return;
        m_proc.closeWriteChannel();
        m_proc.waitForFinished(-1);
    }

private:
    QProcess m_proc;
    bool m_held = false;
};

// Runs SQL on the store from another process; its exit code (0 when it ran).
inline int StoreSql(const QString& store, const QString& sql) {
    return QProcess::execute(QStringLiteral(RB_REGISTRY_WRITER), {store, QStringLiteral("--exec"), sql});
}

} // namespace rb::test
