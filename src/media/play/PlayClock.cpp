/*
 * Gives the player its media time from one of two sources: the seconds the sound output has heard,
 * mapped to media time through segments that Wrote records, or a wall base plus the steady time
 * elapsed since it was set. Each time Now reads the sound, it re-bases the wall clock to that
 * value, so a pause, a dry output or a lost output carries on from the last time heard.
 */
#include "PlayClock.h"

#include "PreviewOutputs.h"

#include <chrono>
#include <cmath>

namespace rb::media {

double PlayClock::SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

PlayClock::PlayClock(SoundOutput* sound, TimeSource now) : m_sound(sound), m_now(now), m_wallAt(now()) {}

void PlayClock::Start(bool onSound) {
    m_onSound = onSound;
    setWall(0);
    runWall(true);
}

double PlayClock::Now() {
    if (m_onSound && !m_segments.empty()) {
        const double heard = m_sound->Heard();
        // Sound still waits to be heard: the time is the sound's.
        if (heard < m_written - 0.005 && heard >= m_segments.front().heardAt) {
            // Drops segments that start at or before the heard point, keeping the last of them:
            // with segments {0 heard, 0 media} and {2, 10} and 2.5 heard, the first goes, and the
            // time is 10 + 0.5 = 10.5.
            while (m_segments.size() > 1 && m_segments[1].heardAt <= heard)
                m_segments.pop_front();
            const double t = m_segments.front().media + (heard - m_segments.front().heardAt);
            setWall(t);
            return t;
        }
    }
    return wallNow();
}

void PlayClock::Pause() {
    Now();
    runWall(false);
}

void PlayClock::Resume() {
    runWall(true);
}

void PlayClock::SeekTo(double seconds) {
    m_written = 0;
    m_expected = -1;
    m_segments.clear();
    setWall(seconds);
}

void PlayClock::LoseSound() {
    Now();
    m_onSound = false;
}

void PlayClock::Wrote(double media, double seconds) {
    // The output counts as dry once it has played all but 5 ms of what was written, so the next
    // sound starts a new segment.
    const bool dry = m_sound->Heard() >= m_written - 0.005;
    // A jump of more than 50 ms from the media time that would follow the last write also starts a
    // segment.
    if (m_segments.empty() || dry || std::fabs(media - m_expected) > 0.05)
        m_segments.push_back({m_written, media});
    m_written += seconds;
    m_expected = media + seconds;
}

double PlayClock::wallNow() const {
    return m_wallRunning ? m_wallBase + (m_now() - m_wallAt) : m_wallBase;
}

void PlayClock::setWall(double seconds) {
    m_wallBase = seconds;
    m_wallAt = m_now();
}

void PlayClock::runWall(bool on) {
    // The wall is re-based to its current value before it is started or held, so switching never
    // makes it jump.
    if (on == m_wallRunning) return;
    setWall(wallNow());
    m_wallRunning = on;
}

} // namespace rb::media
