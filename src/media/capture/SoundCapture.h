#pragma once
// The sound of one input device as PCM bytes the way a WAV file holds them: 8 bits unsigned or
// 16 bits signed little-endian, channels interleaved, at the rate and channel count asked (the
// device is asked for them, and what it gives is converted). The device is read on a thread of
// its own from Start on; Take hands over what came since the last call.
#include "SoundDevices.h"

#include <memory>
#include <string>
#include <vector>

namespace rb::media {

struct PcmFormat {
    int sampleRate = 44100;
    int channels = 2;
    int bitsPerSample = 16; // 8 or 16
};

class SoundCapture {
public:
    SoundCapture();
    ~SoundCapture(); // stops
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // Opens the device and starts reading; false with the reason when it cannot.
    bool Start(const SoundDevice& device, const PcmFormat& format, std::string* error);
    // Appends the sound that arrived since the last call; false, with the reason, when it could
    // not be converted.
    bool Take(std::vector<char>& bytes, std::string* error);
    // The device stopped sending or went away; the reason.
    bool Failed(std::string* reason);
    // Stops reading; what arrived after the last Take is dropped.
    void Stop();

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace rb::media
