/*
 * Wraps one libav decoder for a stream chosen from an open Demuxer. Open builds the codec context
 * from the stream's parameters, Send and Receive move packets in and frames out, and every frame
 * Receive returns passes through repairTimestamp. That repair keeps m_nextPts, where the next
 * frame should start in the stream's time base. Flush clears it, so a frame after a seek does not
 * continue from the old position.
 */
#include "Decoder.h"

#include "Demuxer.h"
#include "media/av/Timestamps.h"

#include <algorithm>

namespace rb::media {

int Decoder::Open(const Demuxer& input, int index, int threads) {
    // A closed demuxer or an index outside its streams gives AVERROR(EINVAL), and no member
    // changes.
    if (!input.IsOpen() || index < 0 || unsigned(index) >= input.StreamCount()) return AVERROR(EINVAL);
    AVStream* st = input.Stream(index);
    m_stream = st;
    m_video = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // The counters and the carried timestamp start anew on each Open, even when the codec then
    // fails to open.
    m_nextPts = AV_NOPTS_VALUE;
    m_packets = m_frames = 0;
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    m_dec.reset(avcodec_alloc_context3(codec));
    if (!m_dec) return AVERROR(ENOMEM);
    int r = avcodec_parameters_to_context(m_dec.get(), st->codecpar);
    if (r < 0) return r;
    m_dec->pkt_timebase = st->time_base;
    m_dec->thread_count = threads;
    // repairTimestamp uses this guessed rate when a picture comes without a duration.
    if (m_video) m_dec->framerate = av_guess_frame_rate(input.Context(), st, nullptr);
    return avcodec_open2(m_dec.get(), codec, nullptr);
}

void Decoder::Send(const AVPacket* pkt) {
    // The nullptr that ends the input is not counted as a packet.
    if (pkt) ++m_packets;
    avcodec_send_packet(m_dec.get(), pkt);
}

int Decoder::Receive(AVFrame* frame) {
    const int r = avcodec_receive_frame(m_dec.get(), frame);
    // EAGAIN, EOF and errors leave the counter and m_nextPts as they were.
    if (r < 0) return r;
    ++m_frames;
    repairTimestamp(frame);
    return 0;
}

void Decoder::repairTimestamp(AVFrame* frame) {
    const AVRational tb = m_stream->time_base;
    int64_t pts = frame->best_effort_timestamp;
    // A frame without a timestamp continues from where the last one ended; the first such frame
    // starts at 0.
    if (pts == AV_NOPTS_VALUE) pts = m_nextPts != AV_NOPTS_VALUE ? m_nextPts : 0;
    frame->pts = pts;
    int64_t& duration = av::FrameDuration(frame);
    int64_t d = duration;
    if (m_video) {
        // For example, a frame rate of 25/1 in time base 1/90000 gives d = 3600. The max with 1
        // below keeps two frames from sharing a pts.
        if (d <= 0 && m_dec->framerate.num > 0) d = av_rescale_q(1, av_inv_q(m_dec->framerate), tb);
        m_nextPts = pts + std::max<int64_t>(d, 1);
    } else {
        // For example, 1024 samples at 48000 Hz in time base 1/48000 give 1024. This replaces the
        // frame's own duration in d.
        if (frame->sample_rate > 0)
            d = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, tb);
        m_nextPts = pts + d;
    }
    // The frame tells how long it lasts too, so that whatever takes it knows where it ends.
    if (duration <= 0 && d > 0) duration = d;
}

void Decoder::Flush() {
    avcodec_flush_buffers(m_dec.get());
    m_nextPts = AV_NOPTS_VALUE;
}

VideoFrameFormat Decoder::VideoFormat() const {
    VideoFrameFormat f;
    f.width = m_dec->width;
    f.height = m_dec->height;
    f.pixelFormat = m_dec->pix_fmt;
    f.sampleAspect = m_dec->sample_aspect_ratio;
    // A zero or negative ratio is reported as 0/1, which means unknown.
    if (f.sampleAspect.num <= 0 || f.sampleAspect.den <= 0) f.sampleAspect = {0, 1};
    f.timeBase = m_stream->time_base;
    return f;
}

AudioFrameFormat Decoder::AudioFormat() const {
    AudioFrameFormat f;
    f.sampleRate = m_dec->sample_rate;
    f.sampleFormat = m_dec->sample_fmt;
    f.layout = av::ChannelLayout::Named(m_dec->ch_layout);
    f.timeBase = m_stream->time_base;
    return f;
}

} // namespace rb::media
