#pragma once
// Inside rb_media only: owning handles for libav objects and small helpers shared by every
// unit of the media layer.
#include "MediaInternal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace rb::media::av {

struct InputDeleter {
    void operator()(AVFormatContext* c) const; // closes the file it reads too
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct GraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct BsfDeleter {
    void operator()(AVBSFContext* b) const { av_bsf_free(&b); }
};
struct DictDeleter {
    void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using GraphPtr = std::unique_ptr<AVFilterGraph, GraphDeleter>;
using BsfPtr = std::unique_ptr<AVBSFContext, BsfDeleter>;

inline FramePtr MakeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr MakePacket() {
    return PacketPtr(av_packet_alloc());
}

// libav's text for an error number.
inline std::string ErrorText(int err) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, buf, sizeof buf);
    return buf;
}

// Local paths go to libav through the file protocol, so that a name holding a colon or
// starting with a dash is never read as a protocol or an option.
inline std::string FileUrl(const std::string& path) {
    return "file:" + path;
}

// The interrupt callback that ends blocked reads and writes once the flag is set.
inline int InterruptOnFlag(void* opaque) {
    const auto* flag = static_cast<const std::atomic<bool>*>(opaque);
    return flag && flag->load(std::memory_order_relaxed) ? 1 : 0;
}

// Quietens libav's own console messages once per process (REELBATCH_AV_LOG=warning, info
// or debug brings them back); the converter reports what matters through its events.
void InitLibav();

// The display matrix of a stream (how players turn its picture), or nullptr when it has none.
const int32_t* DisplayMatrix(const AVStream* st);
// Copies the stream-level side data of a copied stream (its display matrix among them).
void CopyStreamSideData(const AVStream* from, AVStream* to);
// Gives the output stream the side data the encoder made (rate buffer properties, which the
// MPEG program stream muxer sizes its buffers by).
void CopyCodedSideData(const AVCodecContext* enc, AVStream* to);

// Opens a file for demuxing; fills `err` with libav's code. The file is read through our own
// reader, which waits for data in short steps and gives up once `abort` is set, so that an
// abort also ends a read that waits on a pipe.
InputPtr OpenInput(const std::string& path, const std::atomic<bool>* abort, int* err);
// Opens regular files read one after the other as one file: the parts of one recording cut
// where a camera or a disc cut them.
InputPtr OpenInputParts(const std::vector<std::string>& paths, const std::atomic<bool>* abort, int* err);

} // namespace rb::media::av
