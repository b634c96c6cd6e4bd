/*
 * Drives the "Time Left" label: a one-second timer whose ticks call back on the owner's thread,
 * and the seconds left, scaled from the seconds gone by the share of the work still to do.
 */
#include "TimeLeftClock.h"

#include "core/convert/ControlSettings.h"
#include "core/text/TextHelpers.h"

#include <utility>

namespace rb::run {

TimeLeftClock::TimeLeftClock(QObject* owner, std::function<void()> onTick) {
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, owner, std::move(onTick));
}

void TimeLeftClock::start() {
    m_elapsed = 1;
    m_timer.start();
}

void TimeLeftClock::stop() {
    m_timer.stop();
}

// With 10 seconds gone and 25 of 100 done, 10 / 25 × 75 gives 30 seconds left; done past whole
// would go negative and is held at 0.
int TimeLeftClock::Left(int elapsed, int done, int whole) {
    if (done == 0) return 0;
    const int left = RoundHalfEven(double(elapsed) / done * (whole - done));
    return left < 0 ? 0 : left;
}

QString TimeLeftClock::Label(int seconds) {
    return QStringLiteral("Time Left: ") + SecondsAsTimeString(seconds);
}

} // namespace rb::run
