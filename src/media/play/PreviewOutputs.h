#pragma once
// The two outputs of the preview player, which the window (or a test, or a benchmark) hands
// it: a target for the pictures and a sound output. Both are called on the player's own
// threads, never on the caller's, so an implementation copies what it is given and takes
// care of its own locking.
#include <cstddef>
#include <cstdint>

namespace rb::media {

// One picture, already scaled to the size it is to be drawn at, its shape kept.
struct PreviewPicture {
    int width = 0;
    int height = 0;
    int stride = 0;                  // bytes a line
    const uint8_t* pixels = nullptr; // 32 bits a pixel, 0xffRRGGBB as native words
    double seconds = 0;              // its time from the start of the file
};

class PictureTarget {
public:
    virtual ~PictureTarget() = default;
    // The area the picture is fitted into, in pixels. Asked before every picture, so the
    // picture follows the target's size.
    virtual void AreaSize(int* width, int* height) const = 0;
    // Takes a copy of the picture; the pixels are not valid after it returns.
    virtual void Show(const PreviewPicture& picture) = 0;
    // Nothing to show: a file without a picture, a file that cannot be opened.
    virtual void ShowBlack() = 0;
};

// Where the sound goes: interleaved signed 16-bit samples. What it has heard is the clock the
// pictures follow. Every call but Heard comes from one thread of the player.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // False when there is no device to play on; the player then runs on the wall clock,
    // silently.
    virtual bool Open(int sampleRate, int channels) = 0;
    // Takes as many whole sample frames as fit now, and never waits; the frames taken.
    virtual size_t Write(const int16_t* samples, size_t frames) = 0;
    // Seconds of sound heard since Open or the last Flush. Asked from any of the player's
    // threads.
    virtual double Heard() const = 0;
    virtual void SetPaused(bool paused) = 0;
    // Drops what waits to be heard (a seek); Heard starts again from 0.
    virtual void Flush() = 0;
    virtual void Close() = 0;
    // The device failed or went away after opening: the player goes on with the wall clock.
    virtual bool Failed() const { return false; }
};

} // namespace rb::media
