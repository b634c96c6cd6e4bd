/*
 * Reads one audio input on a thread of its own, decoding each packet and queueing the frames with
 * their arrival time under m_lock. Start or StartTestTone opens the input through the Demuxer,
 * then begin opens the decoder and starts the reading thread; Stop sets m_stop and joins it. The
 * owner polls Failed, which reports an error the thread stored and, at most every 100 ms for a
 * named device, asks a SoundDeviceWatch made lazily on the polling thread whether the device is
 * still there.
 */
#include "SoundInput.h"

namespace rb::media {

namespace {

// How often a chosen device is looked for among the devices while it records. The sound server
// moves the input of a device that goes away onto another one without a word; so the sound of
// the wrong device lasts this long at most.
constexpr auto kLookEvery = std::chrono::milliseconds(100);

} // namespace

SoundInput::~SoundInput() {
    Stop();
}

bool SoundInput::Start(const SoundDevice& device, int sampleRate, int channels, std::string* error) {
    const std::vector<std::pair<std::string, std::string>> options = {
        {"sample_rate", std::to_string(sampleRate > 0 ? sampleRate : 44100)},
        {"channels", std::to_string(channels > 0 ? channels : 2)}};
    m_device = device;
    // A watch made for an earlier device is dropped so the next check builds one for this device.
    m_watch.reset();
    int r = 0;
    if (!device.id.empty())
        r = m_in.OpenDevice(device.backend == SoundBackend::Alsa ? "alsa" : "pulse", device.id, options,
                            &m_stop);
    else if ((r = m_in.OpenDevice("pulse", "default", options, &m_stop)) < 0)
        r = m_in.OpenDevice("alsa", "default", options, &m_stop);
    return begin(r, error);
}

bool SoundInput::StartTestTone(int sampleRate, int channels, std::string* error) {
    m_device = {};
    m_watch.reset();
    // A tone at the pace of a clock, as a sound card gives it.
    const int r = m_in.OpenDevice(
        "lavfi",
        "sine=frequency=440:sample_rate=" + std::to_string(sampleRate > 0 ? sampleRate : 44100) +
            ",aformat=channel_layouts=" + (channels == 1 ? "mono" : "stereo") + ",arealtime",
        {}, &m_stop);
    return begin(r, error);
}

bool SoundInput::begin(int r, std::string* error) {
    if (r < 0) {
        if (error) *error = av::ErrorText(r);
        return false;
    }
    // Takes the input's audio stream; frames from any other stream are dropped in read.
    m_stream = m_in.MainStream(AVMEDIA_TYPE_AUDIO);
    if (m_stream < 0 || (r = m_decoder.Open(m_in, m_stream, 1)) < 0) {
        if (error) *error = m_stream < 0 ? "the input gives no sound" : av::ErrorText(r);
        return false;
    }
    // Setting the last look to now makes the first device check wait a full interval after the
    // start.
    m_lastLook = Clock::now();
    // The thread starts last, once m_stream and the decoder are ready for it.
    m_thread = std::thread([this] { read(); });
    return true;
}

void SoundInput::Stop() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
}

std::deque<SoundInput::Arrived> SoundInput::Take() {
    std::lock_guard<std::mutex> g(m_lock);
    return std::exchange(m_queue, {});
}

bool SoundInput::Failed(std::string* reason) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_failure.empty()) {
            if (reason) *reason = m_failure;
            return true;
        }
    }
    // The default input and the test tone have an empty id, so they are never looked for.
    if (m_device.id.empty() || Clock::now() - m_lastLook < kLookEvery) return false;
    m_lastLook = Clock::now();
    if (!m_watch) m_watch = std::make_unique<SoundDeviceWatch>(m_device);
    if (m_watch->Present()) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_failure = "the device is gone";
    if (reason) *reason = m_failure;
    return true;
}

void SoundInput::read() {
    av::PacketPtr pkt = av::MakePacket();
    while (!m_stop) {
        const int r = m_in.Read(pkt.get());
        if (r < 0) {
            // A read that fails after Stop set m_stop, the flag the demuxer was handed, is not
            // stored as a failure.
            if (!m_stop) {
                std::lock_guard<std::mutex> g(m_lock);
                m_failure = av::ErrorText(r);
            }
            return;
        }
        if (pkt->stream_index != m_stream) {
            av_packet_unref(pkt.get());
            continue;
        }
        m_decoder.Send(pkt.get());
        av_packet_unref(pkt.get());
        // Drains every frame the packet yields; a negative Receive ends the draining.
        for (;;) {
            av::FramePtr frame = av::MakeFrame();
            if (m_decoder.Receive(frame.get()) < 0) break;
            // The lock is taken per frame, so Take may run between frames of one packet.
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back({std::move(frame), Clock::now()});
        }
    }
}

} // namespace rb::media
