/*
 * Counts seconds down on a one-second timer and emits each value, then requests the system
 * shutdown and emits whether it was accepted; Cancel stops the count and ShutdownNow skips it.
 */
#include "TurnOffCountdown.h"

#include "PowerControl.h"

namespace rb {

TurnOffCountdown::TurnOffCountdown(QObject* parent) : QObject(parent) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TurnOffCountdown::tick);
}

void TurnOffCountdown::StartShutDown(int lNumOfSec) {
    m_left = lNumOfSec;
    emit secondsShown(m_left);
    m_timer.start();
    // With 3, the value 3 is shown twice, then 2, 1 and 0 a second apart, and then the shutdown
    // runs; 0 or less shuts down at once.
    tick();
}

void TurnOffCountdown::tick() {
    emit secondsShown(m_left);
    if (m_left > 0) {
        --m_left;
    } else {
        m_timer.stop();
        ShutDown();
    }
}

void TurnOffCountdown::ShutdownNow() {
    m_timer.stop();
    m_left = 0;
    emit secondsShown(0);
    ShutDown();
}

void TurnOffCountdown::Cancel() {
    m_timer.stop();
    emit cancelled();
}

void TurnOffCountdown::ShutDown() {
    ShutdownReport report;
    const bool ok = ShutdownSystem(1, &report);
    emit shutDown(ok);
}

} // namespace rb
