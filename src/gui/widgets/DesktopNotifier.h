#pragma once
// Short notices on the desktop (the notification bubble of the desktop's notification
// server), behind an interface so tests can see what was asked for without a server.
#include <QString>
#include <memory>

namespace rb::gui {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // Shows a notice; returns at once and says nothing when no server answers.
    virtual void Notify(const QString& summary, const QString& body) = 0;
};

// org.freedesktop.Notifications on the session bus.
class FreedesktopNotifier : public DesktopNotifier {
public:
    void Notify(const QString& summary, const QString& body) override;
};

// The notifier in force: the freedesktop one unless another was set.
DesktopNotifier& Notifier();
void SetNotifier(std::shared_ptr<DesktopNotifier> notifier);

} // namespace rb::gui
