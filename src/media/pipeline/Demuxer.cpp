/*
 * Reads packets from one of three kinds of input behind one AVFormatContext: a file or list of
 * file parts, a libavdevice device, or a FrameSource (an effects script or another open source of
 * decoded frames). For a FrameSource, OpenFrames builds a context with no file behind it. Read
 * calls either av_read_frame or readFrames. readFrames wraps each picture frame in a packet and
 * copies each sound frame into a PCM packet. Either way, Read then advances m_reached. m_start,
 * the file's first time in seconds, offsets both Reached and SeekBefore. A frame source's failure
 * sticks in m_framesFailed and m_frameError until SeekBefore or a new open clears them.
 */
#include "Demuxer.h"

#include "media/av/StreamChoice.h"
#include "media/av/Timestamps.h"
#include "media/script/ScriptSource.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
}
#include <limits>

namespace rb::media {

Demuxer::Demuxer() = default;
Demuxer::~Demuxer() = default;
Demuxer::Demuxer(Demuxer&&) noexcept = default;
Demuxer& Demuxer::operator=(Demuxer&&) noexcept = default;

namespace {

// The free callback of a buffer whose data is a whole AVFrame: freeing the buffer frees the frame
// along with it.
void freeWrappedFrame(void*, uint8_t* data) {
    auto* frame = reinterpret_cast<AVFrame*>(data);
    av_frame_free(&frame);
}

// The PCM codec whose packets hold samples of this packed format.
AVCodecID pcmCodec(AVSampleFormat f) {
    switch (f) {
    case AV_SAMPLE_FMT_U8:
        return AV_CODEC_ID_PCM_U8;
    case AV_SAMPLE_FMT_S16:
        return AV_CODEC_ID_PCM_S16LE;
    case AV_SAMPLE_FMT_S32:
        return AV_CODEC_ID_PCM_S32LE;
    case AV_SAMPLE_FMT_DBL:
        return AV_CODEC_ID_PCM_F64LE;
    default:
        // AV_SAMPLE_FMT_FLT and every format not listed above map to little-endian 32-bit float.
        return AV_CODEC_ID_PCM_F32LE;
    }
}

} // namespace

int Demuxer::openScript(const std::string& path, const std::atomic<bool>* abort) {
    auto script = std::make_unique<script::ScriptSource>();
    script->SetScratchFolder(m_scratchFolder);
    m_frameError.clear();
    m_framesFailed = 0;
    if (!script->Open(path, abort)) {
        m_frameError = script->Error();
        // A failure while the abort flag is set counts as an abort (AVERROR_EXIT), not as bad
        // data.
        return abort && abort->load() ? AVERROR_EXIT : AVERROR_INVALIDDATA;
    }
    return OpenFrames(std::move(script));
}

int Demuxer::OpenFrames(std::unique_ptr<FrameSource> source) {
    av::InitLibav();
    m_reached = 0;
    m_frameError.clear();
    m_framesFailed = 0;
    // The old context goes first, so a failure below leaves the demuxer closed (IsOpen false) with
    // the source still held.
    m_in.reset();
    m_frames = std::move(source);
    // A context of the source's own: no file behind it, one stream for its picture and one
    // for its sound, both of frames wrapped in packets.
    av::InputPtr ic(avformat_alloc_context());
    if (!ic) return AVERROR(ENOMEM);
    const double seconds = m_frames->DurationSeconds();
    // For example, 12.5 seconds gives 12500000 in AV_TIME_BASE units.
    ic->duration = std::llround(seconds * AV_TIME_BASE);
    ic->start_time = 0;
    // Video, when present, is stream 0 and audio follows it. readFrames picks the index by the
    // same order.
    if (m_frames->HasVideo()) {
        const VideoFrameFormat f = m_frames->VideoFormat();
        AVStream* st = avformat_new_stream(ic.get(), nullptr);
        if (!st) return AVERROR(ENOMEM);
        st->time_base = f.timeBase;
        st->avg_frame_rate = st->r_frame_rate = f.frameRate;
        st->sample_aspect_ratio = f.sampleAspect;
        st->duration = av_rescale_q(ic->duration, AV_TIME_BASE_Q, f.timeBase);
        st->disposition = AV_DISPOSITION_DEFAULT;
        AVCodecParameters* par = st->codecpar;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        // Packets of this stream carry whole AVFrames, which the wrapped-frame decoder hands back.
        par->codec_id = AV_CODEC_ID_WRAPPED_AVFRAME;
        par->width = f.width;
        par->height = f.height;
        par->format = f.pixelFormat;
        par->sample_aspect_ratio = f.sampleAspect;
    }
    if (m_frames->HasAudio()) {
        const AudioFrameFormat f = m_frames->AudioFormat();
        AVStream* st = avformat_new_stream(ic.get(), nullptr);
        if (!st) return AVERROR(ENOMEM);
        st->time_base = f.timeBase;
        st->duration = av_rescale_q(ic->duration, AV_TIME_BASE_Q, f.timeBase);
        st->disposition = AV_DISPOSITION_DEFAULT;
        AVCodecParameters* par = st->codecpar;
        // The sound goes as PCM (the frame-passing codec carries only pictures); the source
        // gives it packed, in a format a PCM codec holds.
        par->codec_type = AVMEDIA_TYPE_AUDIO;
        par->codec_id = pcmCodec(f.sampleFormat);
        par->sample_rate = f.sampleRate;
        par->format = f.sampleFormat;
        av_channel_layout_copy(&par->ch_layout, &f.layout.get());
        // For example, S16 stereo gives 16 bits per sample and a block_align of 4 bytes.
        // readFrames multiplies block_align by the sample count to get the packet size.
        par->bits_per_coded_sample = av_get_bytes_per_sample(f.sampleFormat) * 8;
        par->block_align = av_get_bytes_per_sample(f.sampleFormat) * f.layout.Channels();
    }
    m_in = std::move(ic);
    // A frame source's timeline starts at 0, so there is no start to subtract.
    m_start = 0;
    return 0;
}

int Demuxer::readFrames(AVPacket* pkt) {
    // A failure other than the end sticks: every later read returns it without asking the source
    // again.
    if (m_framesFailed) return m_framesFailed;
    av::FramePtr frame = av::MakeFrame();
    if (!frame) return AVERROR(ENOMEM);
    bool video = false;
    const int r = m_frames->Read(frame.get(), &video);
    if (r < 0) {
        if (r != AVERROR_EOF) {
            m_framesFailed = r;
            m_frameError = m_frames->Error();
        }
        return r;
    }
    // Video goes to stream 0. Audio goes to 1 when a video stream exists, else 0, matching the
    // order OpenFrames made them in.
    const int index = video || !m_frames->HasVideo() ? 0 : 1;
    const AVStream* st = m_in->streams[index];
    AVFrame* f = frame.get();
    if (!video) {
        // For example, 1024 samples with block_align 4 give a 4096-byte packet. Only data[0] is
        // copied, so the samples must be packed.
        const int size = f->nb_samples * st->codecpar->block_align;
        int e = av_new_packet(pkt, size);
        if (e < 0) return e;
        std::memcpy(pkt->data, f->data[0], size_t(size));
        pkt->stream_index = index;
        pkt->pts = pkt->dts = f->pts;
        pkt->flags |= AV_PKT_FLAG_KEY;
        if (f->sample_rate > 0)
            pkt->duration = av_rescale_q(f->nb_samples, AVRational{1, f->sample_rate}, st->time_base);
        return 0;
    }
    // The frame itself becomes the packet's data; from here the buffer's free callback owns it.
    AVBufferRef* buf =
        av_buffer_create(reinterpret_cast<uint8_t*>(f), sizeof(AVFrame), freeWrappedFrame, nullptr, 0);
    if (!buf) return AVERROR(ENOMEM);
    // The frame is released only after the buffer exists, so a failed av_buffer_create still frees
    // it through the FramePtr.
    frame.release();
    // Whatever the packet held is dropped before its buffer is replaced.
    av_packet_unref(pkt);
    pkt->buf = buf;
    pkt->data = buf->data;
    pkt->size = sizeof(AVFrame);
    pkt->stream_index = index;
    pkt->pts = pkt->dts = f->pts;
    // The frame-passing decoder takes only packets marked as made in this process.
    pkt->flags |= AV_PKT_FLAG_KEY | AV_PKT_FLAG_TRUSTED;
    const AVRational rate = st->avg_frame_rate;
    // For example, a rate of 30/1 in time base 1/30000 gives 1000. An invalid rate leaves the
    // duration 0.
    pkt->duration = av::Valid(rate) ? av_rescale_q(1, av_inv_q(rate), st->time_base) : 0;
    // The frame's own length is still in the time base of the file it was read from.
    av::FrameDuration(f) = pkt->duration;
    return 0;
}

int Demuxer::Open(const std::string& path, const std::atomic<bool>* abort) {
    av::InitLibav();
    m_abort = abort;
    m_reached = 0;
    m_frames.reset();
    // A path that script::IsEffectsScript recognises is opened as a frame source, not through
    // libav.
    if (script::IsEffectsScript(path)) return openScript(path, abort);
    int err = 0;
    m_in = av::OpenInput(path, abort, &err);
    // An open that fails without setting err still returns a negative code.
    if (!m_in) return err < 0 ? err : AVERROR_UNKNOWN;
    // start_time is in AV_TIME_BASE units; when it is unknown, the start is 0.
    m_start = m_in->start_time != AV_NOPTS_VALUE ? m_in->start_time / double(AV_TIME_BASE) : 0;
    return 0;
}

int Demuxer::OpenParts(const std::vector<std::string>& paths, const std::atomic<bool>* abort) {
    // A single part opens as an ordinary file, with script detection included.
    if (paths.size() == 1) return Open(paths.front(), abort);
    av::InitLibav();
    m_abort = abort;
    m_reached = 0;
    m_frames.reset();
    int err = 0;
    m_in = av::OpenInputParts(paths, abort, &err);
    if (!m_in) return err < 0 ? err : AVERROR_UNKNOWN;
    m_start = m_in->start_time != AV_NOPTS_VALUE ? m_in->start_time / double(AV_TIME_BASE) : 0;
    return 0;
}

int Demuxer::OpenDevice(const std::string& format, const std::string& url,
                        const std::vector<std::pair<std::string, std::string>>& options,
                        const std::atomic<bool>* abort) {
    av::InitLibav();
    static std::once_flag devices;
    // Devices are registered once per process, however many demuxers open one and from whichever
    // thread.
    std::call_once(devices, [] { avdevice_register_all(); });
    m_abort = abort;
    m_reached = 0;
    m_frames.reset();
    m_in.reset();
    const AVInputFormat* input = av_find_input_format(format.c_str());
    if (!input) return AVERROR_DEMUXER_NOT_FOUND;
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) return AVERROR(ENOMEM);
    ctx->interrupt_callback.callback = av::InterruptOnFlag;
    // The interrupt callback reads the abort flag through opaque, passed as given.
    ctx->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    AVDictionary* dict = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dict, key.c_str(), value.c_str(), 0);
    int r = avformat_open_input(&ctx, url.c_str(), input, &dict);
    // The dictionary is freed whether the open succeeded or not; options the device did not take
    // are dropped without notice.
    av_dict_free(&dict);
    if (r < 0) return r; // libav freed the context
    m_in.reset(ctx);
    // A device's streams are known once it is open; a camera that sends nothing would keep
    // a search for more waiting.
    m_in->max_analyze_duration = AV_TIME_BASE / 2;
    r = avformat_find_stream_info(m_in.get(), nullptr);
    if (r < 0) {
        // A device whose streams cannot be found is closed again, so IsOpen stays false.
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
    // 0 when nothing is open or the duration is unknown.
    return m_in && m_in->duration != AV_NOPTS_VALUE ? m_in->duration / double(AV_TIME_BASE) : 0;
}

bool Demuxer::DurationGuessed() const {
    return m_in && m_in->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
}

int Demuxer::Read(AVPacket* pkt) {
    int r;
    if (m_frames)
        r = readFrames(pkt);
    else
        do {
            r = av_read_frame(m_in.get(), pkt);
        } while (r == AVERROR(EAGAIN) && !(m_abort && m_abort->load(std::memory_order_relaxed)));
    if (r < 0) return r;
    // m_reached only grows, to the furthest packet end seen; a negative duration counts as 0. For
    // example, pts 90000 and duration 3000 in time base 1/90000 with m_start 0 give 1.0333
    // seconds.
    const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (ts != AV_NOPTS_VALUE && pkt->stream_index < int(m_in->nb_streams))
        m_reached = std::max(m_reached, av::Seconds(ts + std::max<int64_t>(pkt->duration, 0),
                                                    m_in->streams[pkt->stream_index]->time_base) -
                                            m_start);
    return 0;
}

bool Demuxer::ReadFailed(int err) const {
    // For a frame source, anything but the end is a failure, since its errors stick in
    // m_framesFailed.
    if (m_frames) return err != AVERROR_EOF;
    // For a file, only an error on its I/O context counts; damaged data returns false.
    return err != AVERROR_EOF && m_in->pb && m_in->pb->error < 0;
}

int Demuxer::SeekBefore(double seconds) {
    if (m_frames) {
        // A seek gives a failed frame source another try: the stuck error is cleared before
        // SeekTo.
        m_framesFailed = 0;
        m_frameError.clear();
        return m_frames->SeekTo(seconds);
    }
    // For example, m_start 1.5 and seconds 10 target 11500000 in AV_TIME_BASE units.
    const int64_t ts = std::llround((m_start + seconds) * AV_TIME_BASE);
    // Stream -1 takes AV_TIME_BASE units. A max_ts equal to ts with no lower bound asks for a
    // position at or before the target.
    return avformat_seek_file(m_in.get(), -1, std::numeric_limits<int64_t>::min(), ts, ts, 0);
}

} // namespace rb::media
