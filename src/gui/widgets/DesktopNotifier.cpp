#include "DesktopNotifier.h"

#include "core/settings/Identity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace rb::gui {

namespace {
std::shared_ptr<DesktopNotifier>& current() {
    static std::shared_ptr<DesktopNotifier> n;
    return n;
}
} // namespace

void FreedesktopNotifier::Notify(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // server's default).
    m << ProductTitle << uint(0) << QStringLiteral("video-x-generic") << summary << body << QStringList()
      << QVariantMap() << int(-1);
    // Never waits for the server: the answer (the notice's id) is of no use here.
    bus.asyncCall(m);
}

DesktopNotifier& Notifier() {
    if (!current()) current() = std::make_shared<FreedesktopNotifier>();
    return *current();
}

void SetNotifier(std::shared_ptr<DesktopNotifier> notifier) {
    current() = std::move(notifier);
}

} // namespace rb::gui
