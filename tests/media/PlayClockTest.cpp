// The preview player's clock on a wall clock and a sound output of the test's own: it runs,
// holds while paused, jumps to the place sought, follows the sound heard across the gaps in a
// file's sound, and goes on with the wall clock from where the sound was when the sound is all
// heard or the device is lost.
#include "media/play/PlayClock.h"
#include "media/play/PreviewOutputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rb::media;

namespace {

double g_wall = 100; // seconds on the test's wall clock

double TestWall() {
    return g_wall;
}

// Heard is what the test says was heard.
class HeardSound : public SoundOutput {
public:
    bool Open(int, int) override { return true; }
    size_t Write(const int16_t*, size_t frames) override { return frames; }
    double Heard() const override { return heard; }
    void SetPaused(bool) override {}
    void Flush() override { heard = 0; }
    void Close() override {}

    double heard = 0;
};

TEST(PlayClockTest, OnTheWallClockRunsHoldsAndSeeks) {
    enum Op { Start, Advance, Pause, Resume, Seek };
    struct Step {
        const char* what;
        Op op;
        double arg;
        double expect;
    };
    const Step steps[] = {
        {"still before the file opens", Advance, 2, 0},
        {"starts at 0", Start, 0, 0},
        {"runs with the wall", Advance, 1, 1},
        {"pause holds the time", Pause, 0, 1},
        {"held while paused", Advance, 5, 1},
        {"a second pause changes nothing", Pause, 0, 1},
        {"resumes where it was held", Resume, 0, 1},
        {"runs again", Advance, 0.5, 1.5},
        {"a second resume changes nothing", Resume, 0, 1.5},
        {"a seek sets the time", Seek, 10, 10},
        {"runs on from the place sought", Advance, 0.25, 10.25},
        {"paused again", Pause, 0, 10.25},
        {"a seek while paused", Seek, 3, 3},
        {"stays at the place sought", Advance, 2, 3},
        {"resumes from it", Resume, 0, 3},
        {"and runs", Advance, 1, 4},
    };
    g_wall = 100;
    PlayClock clock(nullptr, TestWall);
    for (const Step& s : steps) {
        switch (s.op) {
        case Start:
            clock.Start(false);
            break;
        case Advance:
            g_wall += s.arg;
            break;
        case Pause:
            clock.Pause();
            break;
        case Resume:
            clock.Resume();
            break;
        case Seek:
            clock.SeekTo(s.arg);
            break;
        }
        EXPECT_NEAR(clock.Now(), s.expect, 1e-9) << s.what;
    }
    EXPECT_FALSE(clock.OnSound());
}

TEST(PlayClockTest, FollowsTheSoundHeard) {
    struct Write {
        double media;
        double seconds;
        double heard = 0; // heard when it is written
    };
    struct Case {
        const char* what;
        double seekTo; // NAN: no seek
        std::vector<Write> writes;
        double heard;
        double expect;
    };
    const Case cases[] = {
        {"within one write", NAN, {{0, 1}}, 0.4, 0.4},
        {"writes that follow on are one stretch", NAN, {{0, 1}, {1, 1}, {2, 0.5}}, 2.2, 2.2},
        {"a gap in the file's sound", NAN, {{0, 1}, {5, 1}}, 1.5, 5.5},
        {"before the gap", NAN, {{0, 1}, {5, 1}}, 0.75, 0.75},
        {"sound that goes back", NAN, {{4, 1}, {2, 1}}, 1.25, 2.25},
        {"a small gap while the output plays is passed over", NAN, {{0, 1}, {1.04, 1, 0.5}}, 1.5, 1.5},
        {"a small gap after the output ran dry counts", NAN, {{0, 1}, {1.04, 1, 1}}, 1.5, 1.54},
        {"after a seek", 10, {{10, 1}}, 0.25, 10.25},
        {"after a seek, a write of the place sought and beyond", 10, {{10, 0.5}, {10.5, 0.5}}, 0.75, 10.75},
    };
    for (const Case& c : cases) {
        g_wall = 100;
        HeardSound sound;
        PlayClock clock(&sound, TestWall);
        clock.Start(true);
        if (!std::isnan(c.seekTo)) {
            sound.Flush();
            clock.SeekTo(c.seekTo);
        }
        for (const Write& w : c.writes) {
            sound.heard = w.heard;
            clock.Wrote(w.media, w.seconds);
        }
        sound.heard = c.heard;
        EXPECT_TRUE(clock.OnSound()) << c.what;
        EXPECT_NEAR(clock.Now(), c.expect, 1e-9) << c.what;
    }
}

TEST(PlayClockTest, TheWallClockGoesOnFromTheSound) {
    g_wall = 100;
    HeardSound sound;
    PlayClock clock(&sound, TestWall);
    clock.Start(true);
    clock.Wrote(0, 1);
    sound.heard = 0.5;
    g_wall += 3; // the sound, not the wall, tells the time
    EXPECT_NEAR(clock.Now(), 0.5, 1e-9);

    // All heard: the output waits for more, and the time runs on with the wall.
    sound.heard = 1;
    g_wall += 0.3;
    EXPECT_NEAR(clock.Now(), 0.8, 1e-9);

    // Paused with the output: the time holds where the sound was, also once all of it is heard.
    clock.Wrote(1, 1);
    sound.heard = 1.25;
    clock.Pause();
    g_wall += 4;
    sound.heard = 2;
    EXPECT_NEAR(clock.Now(), 1.25, 1e-9);
    clock.Resume();
    g_wall += 0.5;
    EXPECT_NEAR(clock.Now(), 1.75, 1e-9);

    // More sound, after a gap: the sound tells the time again.
    clock.Wrote(5, 1);
    sound.heard = 2.5;
    EXPECT_NEAR(clock.Now(), 5.5, 1e-9);

    // The device is lost: the wall goes on from the sound's last time, whatever it says.
    clock.LoseSound();
    EXPECT_FALSE(clock.OnSound());
    sound.heard = 2.9;
    g_wall += 0.2;
    EXPECT_NEAR(clock.Now(), 5.7, 1e-9);
}

} // namespace
