#pragma once
// Inside rb_media only: the one way sound comes in, for the camera's captures and the audio
// recorder alike. It reads a device of ListSoundInputs (or the system's default input,
// PulseAudio's, else ALSA's; or the test pattern's tone for the stand-in camera) on a thread
// of its own. Decoded frames wait in a queue, each with the time it arrived, until they are
// taken.
#include "SoundDevices.h"
#include "media/av/MediaInternal.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rb::media {

class SoundInput {
public:
    using Clock = std::chrono::steady_clock;
    struct Arrived {
        av::FramePtr frame;
        Clock::time_point at;
    };

    ~SoundInput();
    // Opens the device (one with an empty id: the system's default input) and starts reading,
    // asking it for this rate and channel count; false with a reason when it cannot be opened.
    bool Start(const SoundDevice& device, int sampleRate, int channels, std::string* error);
    // The same with a tone at the pace of a clock in place of a device.
    bool StartTestTone(int sampleRate, int channels, std::string* error);
    void Stop();
    AudioFrameFormat Format() const { return m_decoder.AudioFormat(); }
    // The frames that arrived since the last call.
    std::deque<Arrived> Take();
    // The input stopped sending, or its device is no longer among the devices; its reason.
    bool Failed(std::string* reason);

private:
    bool begin(int r, std::string* error);
    void read();

    Demuxer m_in;
    Decoder m_decoder;
    int m_stream = -1;
    SoundDevice m_device; // looked for among the devices; no id for the default and the tone
    std::unique_ptr<SoundDeviceWatch> m_watch; // made on the thread that asks Failed
    Clock::time_point m_lastLook;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::deque<Arrived> m_queue;
    std::string m_failure;
};

} // namespace rb::media
