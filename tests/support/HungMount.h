#pragma once
// A folder on a file system whose server never answers: whatever looks at a path in it (stat,
// open) waits in the kernel, as on a network drive whose server went away, until release().
// It is a FUSE mount that nobody serves: the kernel's greeting goes unanswered, so every call
// waits before its request is handed over, where a fatal signal still ends it (a test process
// that dies is not held back). Mounting needs root and /dev/fuse; ok() tells whether it could
// be made, and tests skip themselves when not.
#include <QString>

namespace rb::test {

class HungMount {
public:
    explicit HungMount(const QString& folder);
    ~HungMount(); // releases and unmounts
    HungMount(const HungMount&) = delete;
    HungMount& operator=(const HungMount&) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString file(const QString& name) const { return m_folder + "/" + name; }
    // The calls waiting in the kernel for the server this moment. (A second call in the same
    // folder waits behind the first one, unseen here.)
    int waiting() const;
    // Returns once `calls` calls wait.
    void waitForCallers(int calls = 1) const;
    // The server goes away: every waiting call fails, as on a dropped connection, and every
    // later one at once.
    void release();

private:
    int count() const;

    QString m_folder;
    QString m_control; // the kernel's control files of FUSE connections, mounted for this one
    QString m_connection;
    bool m_ok = false;
    QString m_why;
    int m_fuse = -1;
    int m_idle = 0; // what the counter reads with no call waiting (the greeting counts)
};

} // namespace rb::test
