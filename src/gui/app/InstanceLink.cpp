#include "InstanceLink.h"

#include "core/settings/AppPaths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace rb::gui {

namespace {

constexpr quint32 kMarker = 0x52424631; // "RBF1" as QDataStream writes it
// More than any list of paths a start is given; a bigger message is dropped.
constexpr qint64 kLargestMessage = 16 * 1024 * 1024;
// A peer that says nothing whole within this time is let go.
constexpr int kPeerPatienceMs = 10000;

// The peer is a process of this user: the socket's permissions say so already, and the kernel's
// word on the peer is checked as well.
bool FromThisUser(const QLocalSocket* s) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    const int fd = int(s->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
    return cred.uid == ::getuid();
}

} // namespace

QString InstanceSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::tempPath();
    const QByteArray key =
        QCryptographicHash::hash(QFileInfo(DataDir()).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(folder).filePath(QStringLiteral("reelbatch-%1-%2.sock")
                                     .arg(::getuid())
                                     .arg(QString::fromLatin1(key)));
}

bool HandToRunningInstance(const QStringList& files, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(InstanceSocketPath());
    if (!s.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMarker << files;
    if (s.write(message) != message.size()) return false;
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(timeoutMs)) return false;
    // The window answers once it has the whole list.
    if (!s.waitForReadyRead(timeoutMs)) return false;
    return s.read(1) == "1";
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::take);
}

InstanceServer::~InstanceServer() {
    m_server->close();
}

bool InstanceServer::listen() {
    const QString path = InstanceSocketPath();
    // Listening would take the name over from a window that has it (Qt puts a new socket in
    // place of the old file), so a window that answers is asked first. A file nobody answers
    // on was left by a window that ended without closing it.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

void InstanceServer::take() {
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        if (!FromThisUser(s)) {
            s->abort();
            continue;
        }
        QTimer::singleShot(kPeerPatienceMs, s, [s] { s->abort(); });
        auto read = [this, s] {
            // A message that does not begin with the marker, or grows past any list of paths,
            // is not from a start of this program.
            const QByteArray head = s->peek(4);
            if (s->bytesAvailable() > kLargestMessage || !QByteArrayLiteral("RBF1").startsWith(head)) {
                s->abort();
                return;
            }
            QDataStream in(s);
            in.setVersion(QDataStream::Qt_6_0);
            in.startTransaction();
            quint32 marker = 0;
            QStringList files;
            in >> marker >> files;
            if (!in.commitTransaction()) return; // not all there yet
            if (marker != kMarker) {
                s->abort();
                return;
            }
            QStringList absolute;
            for (const QString& f : files)
                if (QFileInfo(f).isAbsolute()) absolute << f;
            s->write("1");
            s->flush();
            s->disconnectFromServer();
            if (!absolute.isEmpty()) emit filesReceived(absolute);
        };
        connect(s, &QLocalSocket::readyRead, this, read);
        if (s->bytesAvailable() > 0) read();
    }
}

} // namespace rb::gui
