#pragma once
// "Time Left": a one-second clock over the work it measures (one conversion, or a whole stage
// converting side by side), and what the seconds gone say of the rest.
#include <QString>
#include <QTimer>
#include <functional>

namespace rb::run {

class TimeLeftClock {
public:
    // Each second calls `onTick` on `owner`'s thread.
    TimeLeftClock(QObject* owner, std::function<void()> onTick);

    // The clock runs, from one second.
    void start();
    void stop();
    // One second more; the seconds gone since the start.
    int tick() { return ++m_elapsed; }

    // Seconds left from the seconds gone and how much of the whole is done, in any one unit:
    // none before anything is done, and never less than none.
    static int Left(int elapsed, int done, int whole);
    // "Time Left: <hh:mm:ss>"
    static QString Label(int seconds);

private:
    QTimer m_timer;
    int m_elapsed = 0;
};

} // namespace rb::run
