/*
 * Drives systemd-logind over the system D-Bus to check and request power-off and to hold off
 * sleep. Every call goes through Power() to one process-wide PowerControl, the logind one unless
 * SetPowerControl swapped it. ShutdownSystem checks the flags' range, then CanPowerOff through
 * EnableShutdownPrivilege, then PowerOff, stopping at the first failure and filling the report.
 */
#include "PowerControl.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>

#include <unistd.h>

namespace rb {

namespace {
std::shared_ptr<PowerControl>& current() {
    static std::shared_ptr<PowerControl> c = std::make_shared<LogindPowerControl>();
    return c;
}

QDBusInterface* logind() {
    static QDBusInterface* iface = nullptr;
    // The interface is made on the first call and kept for the life of the process. Each caller
    // checks the bus connection itself beforehand.
    if (!iface) {
        QDBusConnection bus = QDBusConnection::systemBus();
        iface = new QDBusInterface(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                   QStringLiteral("org.freedesktop.login1.Manager"), bus);
    }
    return iface;
}

// An executable "/usr/bin/rb" gives "rb.mShutDown".
QString source() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".mShutDown"); }

void report(ShutdownReport* r, quint32 n, const QString& text) {
    if (r) *r = ShutdownReport{n, text, source()};
}
} // namespace

bool LogindPowerControl::CanPowerOff(QString* why) {
    if (!QDBusConnection::systemBus().isConnected()) {
        if (why) *why = QStringLiteral("no system bus");
        return false;
    }
    QDBusReply<QString> r = logind()->call(QStringLiteral("CanPowerOff"));
    if (!r.isValid()) {
        if (why) *why = r.error().message();
        return false;
    }
    if (why) *why = r.value();
    // logind answers "yes", "no", "challenge" or "na". "challenge" means allowed after
    // authentication, so it counts as allowed; `why` gets the answer either way.
    return r.value() == QLatin1String("yes") || r.value() == QLatin1String("challenge");
}

bool LogindPowerControl::PowerOff(QString* why) {
    if (!QDBusConnection::systemBus().isConnected()) {
        if (why) *why = QStringLiteral("no system bus");
        return false;
    }
    // The false is logind's "interactive" argument, so no authentication prompt is offered.
    QDBusMessage m = logind()->call(QStringLiteral("PowerOff"), false);
    if (m.type() == QDBusMessage::ErrorMessage) {
        if (why) *why = m.errorMessage();
        return false;
    }
    return true;
}

std::shared_ptr<void> LogindPowerControl::InhibitSleep(const QString& reason) {
    if (!QDBusConnection::systemBus().isConnected()) return nullptr;
    QDBusReply<QDBusUnixFileDescriptor> r =
        logind()->call(QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QCoreApplication::applicationName(), reason,
                       QStringLiteral("block"));
    if (!r.isValid() || !r.value().isValid()) return nullptr;
    // The reply's QDBusUnixFileDescriptor closes its own descriptor when it is destroyed, so a
    // duplicate is kept. Copies of the returned pointer share it, and the last one to go closes
    // it.
    const int fd = ::dup(r.value().fileDescriptor());
    if (fd < 0) return nullptr;
    // Closing the descriptor ends the inhibition.
    return std::shared_ptr<void>(new int(fd), [](void* p) {
        auto* f = static_cast<int*>(p);
        ::close(*f);
        delete f;
    });
}

PowerControl& Power() { return *current(); }
void SetPowerControl(std::shared_ptr<PowerControl> c) { current() = c ? std::move(c) : std::make_shared<LogindPowerControl>(); }

bool EnableShutdownPrivilege(ShutdownReport* r) {
    QString why;
    if (Power().CanPowerOff(&why)) return true;
    report(r, 0x8004062E, QStringLiteral("Can't enable shutdown: You do not have the privileges to shutdown this system. [") + why +
                              QLatin1Char(']'));
    return false;
}

bool ShutdownSystem(int flags, ShutdownReport* r) {
    // The flags are only range-checked; the power-off request takes none.
    if (flags < 0 || flags > 31) {
        report(r, 0x8004062F, QStringLiteral("Invalid parameter to ShutdownSystem: ") + QString::number(flags));
        return false;
    }
    if (!EnableShutdownPrivilege(r)) return false;
    QString why;
    if (Power().PowerOff(&why)) return true;
    report(r, 0x8004062B, QStringLiteral("ShutdownSystem failed: ") + why.left(255));
    return false;
}

} // namespace rb
