#include "Demuxer.h"

#include "media/av/StreamChoice.h"
#include "media/av/Timestamps.h"

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
}
#include <limits>

namespace rb::media {

int Demuxer::Open(const std::string& path, const std::atomic<bool>* abort) {
    av::InitLibav();
    m_abort = abort;
    m_reached = 0;
    int err = 0;
    m_in = av::OpenInput(path, abort, &err);
    if (!m_in) return err < 0 ? err : AVERROR_UNKNOWN;
    m_start = m_in->start_time != AV_NOPTS_VALUE ? m_in->start_time / double(AV_TIME_BASE) : 0;
    return 0;
}

int Demuxer::OpenDevice(const std::string& format, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& options,
                        const std::atomic<bool>* abort) {
    av::InitLibav();
    static std::once_flag devices;
    std::call_once(devices, [] { avdevice_register_all(); });
    m_abort = abort;
    m_reached = 0;
    m_in.reset();
    const AVInputFormat* input = av_find_input_format(format.c_str());
    if (!input) return AVERROR_DEMUXER_NOT_FOUND;
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return AVERROR(ENOMEM);
    ctx->interrupt_callback.callback = av::InterruptOnFlag;
    ctx->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    int r = avformat_open_input(&ctx, url.c_str(), input, &dict);
    av_dict_free(&dict);
    if (r < 0) return r; // libav freed the context
    m_in.reset(ctx);
    // A device's streams are known once it is open; a camera that sends nothing would keep
    // a search for more waiting.
    m_in->max_analyze_duration = AV_TIME_BASE / 2;
    r = avformat_find_stream_info(m_in.get(), nullptr);
    if (r < 0) {
        m_in.reset();
        return r;
    }
    m_start = 0;
    return 0;
}

int Demuxer::MainStream(AVMediaType type) const {
    return m_in ? av::MainStream(m_in.get(), type) : -1;
}

double Demuxer::DurationSeconds() const {
    return m_in && m_in->duration != AV_NOPTS_VALUE ? m_in->duration / double(AV_TIME_BASE) : 0;
}

bool Demuxer::DurationGuessed() const {
    return m_in && m_in->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

int Demuxer::Read(AVPacket* pkt) {
    int r;
    do {
        r = av_read_frame(m_in.get(), pkt);
    } while (r == AVERROR(EAGAIN) && !(m_abort && m_abort->load(std::memory_order_relaxed)));
    if (r < 0) return r;
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE && pkt->stream_index < int(m_in->nb_streams))
        m_reached = std::max(m_reached, av::Seconds(ts + std::max<int64_t>(pkt->duration, 0),
                                                    m_in->streams[pkt->stream_index]->time_base) -
                                            m_start);
    return 0;
}

bool Demuxer::ReadFailed(int err) const {
    return err != AVERROR_EOF && m_in->pb && m_in->pb->error < 0;
}

int Demuxer::SeekBefore(double seconds) {
    const int64_t ts = std::llround((m_start + seconds) * AV_TIME_BASE);
    return avformat_seek_file(m_in.get(), -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
}

} // namespace rb::media
