#pragma once
// Inside rb_media only: the sound taken with a capture, read from the default sound input
// (PulseAudio, else ALSA; the test pattern's tone for the stand-in device) on a thread of its
// own. Decoded frames wait in a queue, each with the time it arrived, until the capture's
// writer takes them.
#include "media/av/MediaInternal.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Demuxer.h"

#include <atomic>
#include <chrono>
#include <deque>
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
    // Opens the input and starts reading; false with a reason when there is none.
    bool Start(bool testTone, int sampleRate, int channels, std::string* error);
    void Stop();
    AudioFrameFormat Format() const { return m_decoder.AudioFormat(); }
    // The frames that arrived since the last call.
    std::deque<Arrived> Take();
    // The input stopped sending (unplugged); its reason.
    bool Failed(std::string* reason);

private:
    void read();

    Demuxer m_in;
    Decoder m_decoder;
    int m_stream = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::deque<Arrived> m_queue;
    std::string m_failure;
};

} // namespace rb::media
