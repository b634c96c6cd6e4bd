/*
 * Mounts a FUSE file system that no process serves and counts the calls the kernel holds for it.
 * The constructor opens /dev/fuse, mounts the folder with that handle, mounts the FUSE control
 * files beside it and reads the connection's waiting counter as the idle baseline. Any step that
 * fails leaves ok() false with a reason and undoes the earlier steps through release(). waiting()
 * and waitForCallers() read that counter against the baseline.
 */
#include "HungMount.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace rb::test {

namespace {
// Reads errno when called, so each caller calls it straight after the failing system call.
QString systemError(const char* what) {
    return QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

// The kernel's number of the device mounted at `folder`, as FUSE names its connection.
QString deviceOf(const QString& folder) {
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly)) return {};
    const QByteArray where = QFile::encodeName(QDir(folder).absolutePath());
    for (const QByteArray& line : info.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || f[4] != where) continue;
        const QList<QByteArray> mm = f[2].split(':');
        if (mm.size() != 2) return {};
        // Folds major and minor into one number the way the control folders are named: "0:52"
        // gives 52, and "1:3" gives 1048576 + 3 = 1048579.
        return QString::number((mm[0].toULongLong() << 20) | mm[1].toULongLong());
    }
    return {};
}
} // namespace

HungMount::HungMount(const QString& folder) : m_folder(folder), m_control(folder + ".control") {
    QDir().mkpath(m_folder);
    QDir().mkpath(m_control);
    m_fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_fuse < 0) {
        m_why = systemError("/dev/fuse");
        return;
    }
    const QByteArray options = "fd=" + QByteArray::number(m_fuse) +
                               ",rootmode=40000,user_id=" + QByteArray::number(::getuid()) +
                               ",group_id=" + QByteArray::number(::getgid());
    if (::mount("reelbatch-hung", QFile::encodeName(m_folder).constData(), "fuse", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_why = systemError("mounting");
        ::close(m_fuse);
        m_fuse = -1;
        return;
    }
    if (::mount("fusectl", QFile::encodeName(m_control).constData(), "fusectl", 0, nullptr) != 0) {
        m_why = systemError("mounting the control files");
        release();
        return;
    }
    // An empty device number leaves a path with no counter file, which count() reports as -1 just
    // below.
    m_connection = m_control + "/" + deviceOf(m_folder) + "/waiting";
    m_idle = count();
    if (m_idle < 0) {
        m_why = QStringLiteral("no counter of waiting calls at ") + m_connection;
        release();
        return;
    }
    m_ok = true;
}

HungMount::~HungMount() {
    release();
}

int HungMount::count() const {
    QFile f(m_connection);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const int n = f.readAll().trimmed().toInt(&ok);
    return ok ? n : -1;
}

int HungMount::waiting() const {
    return count() - m_idle;
}

void HungMount::waitForCallers(int calls) const {
    // The kernel tells of no change of its counter; look again soon.
    while (waiting() < calls)
        QThread::msleep(2);
}

void HungMount::release() {
    // A handle of -1 means there is nothing to undo, so a second call, or the destructor after
    // one, does nothing.
    if (m_fuse < 0) return;
    // The last handle of the server closes the connection.
    ::close(m_fuse);
    m_fuse = -1;
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(m_control).constData(), MNT_DETACH);
}

} // namespace rb::test
