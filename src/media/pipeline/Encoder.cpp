/*
 * Opens a libav encoder from VideoEncoding or AudioEncoding values and moves frames in and packets
 * out. Both Open overloads fill a fresh codec context and finish in open, which lets experimental
 * codecs through. Encode combines Send with a Receive loop, handing each packet to a callback and
 * checking the abort flag before each one.
 */
#include "Encoder.h"

namespace rb::media {

int Encoder::open(AVDictionary** options) {
    AVCodecContext* c = m_enc.get();
    // A codec marked experimental would refuse to open at the default compliance level.
    if (c->codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    return avcodec_open2(c, c->codec, options);
}

int Encoder::Open(const VideoEncoding& s, bool globalHeader) {
    m_video = true;
    if (!s.codec) return AVERROR_ENCODER_NOT_FOUND;
    m_enc.reset(avcodec_alloc_context3(s.codec));
    AVCodecContext* c = m_enc.get();
    if (!c) return AVERROR(ENOMEM);
    c->width = s.width;
    c->height = s.height;
    c->pix_fmt = s.pixelFormat;
    c->sample_aspect_ratio = s.sampleAspect;
    c->framerate = s.frameRate;
    // For example, 30000/1001 frames per second gives time base 1001/30000, so each frame's pts
    // counts frames.
    c->time_base = av_inv_q(s.frameRate);
    c->thread_count = s.threads;
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->codec_tag = s.codecTag;
    if (s.bitrate > 0) c->bit_rate = s.bitrate;
    if (s.maxRate > 0) c->rc_max_rate = s.maxRate;
    if (s.bufferSize > 0) c->rc_buffer_size = s.bufferSize;
    if (s.minRate > 0) c->rc_min_rate = s.minRate;
    if (s.globalQuality) {
        // With QSCALE, global_quality is a fixed quantiser in place of bitrate control.
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = *s.globalQuality;
    }
    // crf is a private option of the codec, set on priv_data before opening.
    if (s.constantQuality) av_opt_set_double(c->priv_data, "crf", *s.constantQuality, 0);
    if (s.qMin > 0) c->qmin = s.qMin;
    if (s.qMax > 0) c->qmax = s.qMax;
    if (s.level != FF_LEVEL_UNKNOWN) c->level = s.level;
    AVDictionary* raw = nullptr;
    // For example, "preset=fast:tune=film" gives two entries.
    if (!s.options.empty()) av_dict_parse_string(&raw, s.options.c_str(), "=", ":", 0);
    std::unique_ptr<AVDictionary, av::DictDeleter> options(raw);
    // avcodec_open2 can replace the dictionary with one holding the options it did not take, so
    // the holder is re-pointed at that one to free it.
    const int r = open(&raw);
    options.release();
    options.reset(raw);
    return r;
}

int Encoder::Open(const AudioEncoding& s, bool globalHeader) {
    m_video = false;
    if (!s.codec) return AVERROR_ENCODER_NOT_FOUND;
    m_enc.reset(avcodec_alloc_context3(s.codec));
    AVCodecContext* c = m_enc.get();
    if (!c) return AVERROR(ENOMEM);
    c->sample_rate = s.sampleRate;
    const int r = av_channel_layout_copy(&c->ch_layout, &s.layout.get());
    if (r < 0) return r;
    c->sample_fmt = s.sampleFormat;
    // For example, 48000 Hz gives time base 1/48000, so pts counts samples.
    c->time_base = {1, s.sampleRate};
    c->bit_rate = s.bitrate;
    c->thread_count = s.threads;
    if (globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return open(nullptr);
}

int Encoder::FrameSize() const {
    // 0 for a closed encoder, a codec that takes any frame size, or a negative frame_size.
    if (!m_enc || (m_enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) return 0;
    return std::max(m_enc->frame_size, 0);
}

int Encoder::Send(const AVFrame* frame) {
    const int r = avcodec_send_frame(m_enc.get(), frame);
    // Sending after the flush has begun is reported as success.
    return r == AVERROR_EOF ? 0 : r;
}

int Encoder::Receive(AVPacket* packet) {
    return avcodec_receive_packet(m_enc.get(), packet);
}

int Encoder::Encode(const AVFrame* frame, AVPacket* packet, const std::function<bool(AVPacket*)>& onPacket,
                    const std::atomic<bool>* abort) {
    int r = Send(frame);
    if (r < 0) return r;
    for (;;) {
        // The flag is checked before each packet, so an abort during a long flush stops between
        // packets; packets not yet taken stay in the encoder.
        if (abort && abort->load(std::memory_order_relaxed)) return AVERROR_EXIT;
        r = Receive(packet);
        // EAGAIN wants more frames and EOF ends the flush; both count as success here.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
        if (r < 0) return r;
        if (!onPacket(packet)) return kStopped;
    }
}

} // namespace rb::media
