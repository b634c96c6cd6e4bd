#pragma once
// The turn-off countdown: a second at a time down to 0, then the shutdown request.
#include <QObject>
#include <QTimer>

namespace rb {

class TurnOffCountdown : public QObject {
    Q_OBJECT
public:
    explicit TurnOffCountdown(QObject* parent = nullptr);
    void StartShutDown(int lNumOfSec);
    // "Shutdown Now"
    void ShutdownNow();
    // "Cancel"
    void Cancel();
    int secondsLeft() const { return m_left; }
    bool isCounting() const { return m_timer.isActive(); }
    void tick();

signals:
    void secondsShown(int seconds);
    // The shutdown was asked for (whatever the answer); the window and the program close.
    void shutDown(bool accepted);
    void cancelled();

private:
    void ShutDown();
    QTimer m_timer;
    int m_left = 0;
};

} // namespace rb
