/*
 * Runs installed programs as a new user would. FreshUser takes the system environment, removes the
 * program's own variables, the XDG folders and the display variables, sets HOME to the given
 * folder and fixes the locale. RunWith starts a program under such an environment and collects its
 * exit code and output. PngSize reads a PNG's width and height from its header.
 */
#include "InstallTree.h"

#include <QFile>
#include <QProcess>
#include <QSize>
#include <QtEndian>

namespace rb::test {

QProcessEnvironment FreshUser(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"REELBATCH_HOME", "REELBATCH_SHIPPED_DATA", "REELBATCH_EDITION", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
          "XDG_DATA_DIRS", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

Ran RunWith(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs) {
    Ran r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // A process ended by a signal reports -1, the same value Ran holds when the program did not
    // start or timed out.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

QSize PngSize(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = f.read(24);
    // Eight signature bytes come first, then the first chunk's 4-byte length and 4-byte type; IHDR
    // data begins at byte 16 with width, then height, each a big-endian 32-bit number.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") return {};
    return QSize(int(qFromBigEndian<quint32>(head.constData() + 16)),
                 int(qFromBigEndian<quint32>(head.constData() + 20)));
}

} // namespace rb::test
