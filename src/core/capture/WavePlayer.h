#pragma once
// What cWave plays a WAV file's sound through. The sound output lives above the core (Qt
// Multimedia's, in the windows), so the window hands one to its cWave; a cWave without one
// (the command line's) has no sound output.
#include "WaveFile.h"

#include <QString>
#include <functional>

namespace rb {

class WavePlayer {
public:
    virtual ~WavePlayer() = default;
    // Starts playing the sound of the file `info` describes on an output device (by number; -1
    // or a number the system does not have: its default output). 0, or a cWave code with its
    // text in `error` (empty: the code's own text).
    virtual int Start(const WaveInfo& info, int device, int bufferBytes, QString* error) = 0;
    // Ends the playing and lets the device go; `ended` is not called for it.
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    // How much sound the output has played since Start.
    virtual qint64 PlayedMicroseconds() const = 0;

    // Called on the owner's thread when the sound has played to its end, or the output failed.
    std::function<void()> ended;
};

} // namespace rb
