#include "SoundInput.h"

namespace rb::media {

SoundInput::~SoundInput() {
    Stop();
}

bool SoundInput::Start(bool testTone, int sampleRate, int channels, std::string* error) {
    const std::string rate = std::to_string(sampleRate > 0 ? sampleRate : 44100);
    const std::string count = std::to_string(channels > 0 ? channels : 2);
    int r = 0;
    if (testTone) {
        // A tone at the pace of a clock, as a sound card gives it.
        r = m_in.OpenDevice("lavfi",
                            "sine=frequency=440:sample_rate=" + rate + ",aformat=channel_layouts=" +
                                (count == "1" ? std::string("mono") : std::string("stereo")) + ",arealtime",
                            {}, &m_stop);
    } else {
        r = m_in.OpenDevice("pulse", "default", {{"sample_rate", rate}, {"channels", count}}, &m_stop);
        if (r < 0)
            r = m_in.OpenDevice("alsa", "default", {{"sample_rate", rate}, {"channels", count}}, &m_stop);
    }
    if (r < 0) {
        if (error) *error = av::ErrorText(r);
        return false;
    }
    m_stream = m_in.MainStream(AVMEDIA_TYPE_AUDIO);
    if (m_stream < 0 || (r = m_decoder.Open(m_in, m_stream, 1)) < 0) {
        if (error) *error = m_stream < 0 ? "the input gives no sound" : av::ErrorText(r);
        return false;
    }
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
    std::lock_guard<std::mutex> g(m_lock);
    if (m_failure.empty()) return false;
    if (reason) *reason = m_failure;
    return true;
}

void SoundInput::read() {
    av::PacketPtr pkt = av::MakePacket();
    while (!m_stop) {
        const int r = m_in.Read(pkt.get());
        if (r < 0) {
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
        for (;;) {
            av::FramePtr frame = av::MakeFrame();
            if (m_decoder.Receive(frame.get()) < 0) break;
            std::lock_guard<std::mutex> g(m_lock);
            m_queue.push_back({std::move(frame), Clock::now()});
        }
    }
}

} // namespace rb::media
