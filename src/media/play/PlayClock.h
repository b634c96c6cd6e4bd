#pragma once
// Inside rb_media only: the preview player's clock, the media time each picture waits for. While
// sound is on its way to the ears it is the sound heard; otherwise it is the wall clock, which
// is kept in step with the sound so that it goes on from where the sound was. It takes no lock
// of its own: the player reads and moves it under the lock of its state.
#include "media/av/MediaInternal.h"

#include <deque>

namespace rb::media {

class SoundOutput;

class PlayClock {
public:
    // Seconds from any fixed point, never going back.
    using TimeSource = double (*)();
    static double SteadySeconds();

    // `sound` may be null when the clock is never started on sound.
    explicit PlayClock(SoundOutput* sound, TimeSource now = SteadySeconds);

    // Runs from media time 0, on the sound when `onSound` (the output is open).
    void Start(bool onSound);
    // The media time now.
    double Now();
    // Holds the time where it is, and runs it again from there.
    void Pause();
    void Resume();
    // A seek: the time is `seconds`, and the sound written before it counts no more.
    void SeekTo(double seconds);
    // The sound output failed: the wall clock goes on from where the sound was.
    void LoseSound();
    bool OnSound() const { return m_onSound; }
    // `seconds` of sound, of media time `media` on, were taken by the output.
    void Wrote(double media, double seconds);

private:
    // From this much heard on, the sound heard is of this media time on: a new segment starts
    // at every seek, after the output ran dry and where the file's sound has a gap.
    struct Segment {
        double heardAt;
        double media;
    };

    double wallNow() const;
    void setWall(double seconds);
    void runWall(bool on);

    SoundOutput* m_sound;
    TimeSource m_now;
    // Media time that runs with the wall clock while it runs.
    double m_wallBase = 0;
    double m_wallAt = 0;
    bool m_wallRunning = false;
    bool m_onSound = false;
    double m_written = 0; // seconds written since the last seek
    double m_expected = -1;
    std::deque<Segment> m_segments;
};

} // namespace rb::media
