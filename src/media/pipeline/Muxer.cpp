/*
 * Wraps a libavformat output context. Open allocates it, hooks the abort flag to its interrupt
 * callback and opens the file unless the format writes none. Streams are then added from encoders
 * or copied from sources, before WriteHeader, Write and Finish. m_oc's deleter closes any file
 * still open and frees the rest, so a Muxer dropped after a failure leaves nothing open.
 */
#include "Muxer.h"

#include "Encoder.h"

namespace rb::media {

void Muxer::OutputDeleter::operator()(AVFormatContext* oc) const {
    // AVFMT_NOFILE formats never had pb opened here. avio_closep also nulls pb, so after Finish
    // this close is skipped.
    if (oc->pb && !(oc->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc->pb);
    avformat_free_context(oc);
}

int Muxer::Open(const AVOutputFormat* format, const std::string& path, const std::atomic<bool>* abort) {
    AVFormatContext* oc = nullptr;
    int r = avformat_alloc_output_context2(&oc, format, nullptr, path.c_str());
    if (r < 0 || !oc) return r < 0 ? r : AVERROR(ENOMEM);
    // Owned from here on, so a failing avio_open2 below still has the context freed by the
    // deleter.
    m_oc.reset(oc);
    oc->interrupt_callback.callback = av::InterruptOnFlag;
    // opaque is a plain void pointer, hence the cast. The same callback goes to avio_open2, so
    // opening the file can be interrupted as well.
    oc->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(abort);
    if (format->flags & AVFMT_NOFILE) return 0;
    return avio_open2(&oc->pb, av::FileUrl(path).c_str(), AVIO_FLAG_WRITE, &oc->interrupt_callback, nullptr);
}

bool Muxer::WantsGlobalHeader() const {
    return m_oc && (m_oc->oformat->flags & AVFMT_GLOBALHEADER);
}

AVStream* Muxer::AddStream(const Encoder& encoder, int* err) {
    AVStream* st = avformat_new_stream(m_oc.get(), nullptr);
    if (!st) {
        *err = AVERROR(ENOMEM);
        return nullptr;
    }
    const AVCodecContext* c = encoder.Context();
    if ((*err = avcodec_parameters_from_context(st->codecpar, c)) < 0) return nullptr;
    // Rate buffer properties among them, which the MPEG program stream muxer sizes its
    // buffers by.
    av::CopyCodedSideData(c, st);
    // Only a starting value: avformat_write_header may replace it, so timestamps must be in
    // st->time_base after the header.
    st->time_base = c->time_base;
    if (encoder.Video()) {
        st->sample_aspect_ratio = c->sample_aspect_ratio;
        st->avg_frame_rate = c->framerate;
        st->r_frame_rate = c->framerate;
    }
    return st;
}

AVStream* Muxer::AddCopy(const AVStream* source, const AVCodecParameters* parameters, int* err) {
    AVStream* st = avformat_new_stream(m_oc.get(), nullptr);
    if (!st) {
        *err = AVERROR(ENOMEM);
        return nullptr;
    }
    *err = avcodec_parameters_copy(st->codecpar, parameters);
    st->codecpar->codec_tag = 0;        // the container's own tag for the codec
    av::CopyStreamSideData(source, st); // a phone's rotation stays with the copy
    st->time_base = source->time_base;
    st->sample_aspect_ratio = source->sample_aspect_ratio;
    st->avg_frame_rate = source->avg_frame_rate;
    st->r_frame_rate = source->r_frame_rate;
    return *err < 0 ? nullptr : st;
}

void Muxer::SetTag(const char* key, const std::string& value) {
    if (!value.empty()) av_dict_set(&m_oc->metadata, key, value.c_str(), 0);
}

void Muxer::CopyTagsToStreams() {
    for (unsigned i = 0; i < m_oc->nb_streams; ++i)
        av_dict_copy(&m_oc->streams[i]->metadata, m_oc->metadata, 0);
}

int Muxer::WriteHeader() {
    return avformat_write_header(m_oc.get(), nullptr);
}

int Muxer::Write(AVPacket* packet) {
    return av_interleaved_write_frame(m_oc.get(), packet);
}

int64_t Muxer::Position() const {
    return m_oc && m_oc->pb ? avio_tell(m_oc->pb) : 0;
}

int Muxer::FileError() const {
    return m_oc && m_oc->pb && m_oc->pb->error < 0 ? m_oc->pb->error : 0;
}

int Muxer::Finish() {
    AVFormatContext* oc = m_oc.get();
    int r = av_write_trailer(oc);
    if (const int e = FileError()) r = e;
    const int closed = (oc->oformat->flags & AVFMT_NOFILE) ? 0 : avio_closep(&oc->pb);
    // The trailer's error wins over the close's: r = AVERROR(ENOSPC) with closed = 0 returns
    // AVERROR(ENOSPC), and r = 0 with a failed close returns the close's error.
    return r < 0 ? r : closed;
}

} // namespace rb::media
