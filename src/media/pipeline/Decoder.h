#pragma once
// Inside rb_media only: the decoder of one stream. Packets go in, frames come out with their
// timestamps repaired: every frame gets one, in the stream's time base, and a frame that came
// without one continues from the frame before (by its duration, or by its samples), the way
// players count on. A frame without a duration gets one too (a picture's from the frame rate, a
// block of sound's from its samples), so that what takes the frames knows where the last ends.
#include "FilterGraph.h"
#include "media/av/Libav.h"

namespace rb::media {

class Demuxer;

class Decoder {
public:
    // Opens the decoder of a stream of the file; `threads` 0 uses every core. libav's error
    // number, 0 when open.
    int Open(const Demuxer& input, int streamIndex, int threads);

    AVCodecContext* Context() const { return m_dec.get(); }
    const AVStream* Stream() const { return m_stream; }
    bool Video() const { return m_video; }

    // Sends a packet of the stream; nullptr tells the end, after which Receive gives what the
    // decoder still holds. A damaged packet is passed over: the decoder goes on with the next.
    void Send(const AVPacket* packet);
    // The next frame: 0, or a negative number when none is ready (AVERROR(EAGAIN) until the
    // next packet, AVERROR_EOF after the end; any other error is a damaged frame, and the
    // next packet goes on).
    int Receive(AVFrame* frame);
    // After a seek: drops the frames the decoder holds and starts counting time anew.
    void Flush();

    int64_t PacketsSent() const { return m_packets; }
    int64_t FramesDecoded() const { return m_frames; }

    // The frames as a filter graph's input takes them (once open).
    VideoFrameFormat VideoFormat() const;
    AudioFrameFormat AudioFormat() const;

private:
    void repairTimestamp(AVFrame* frame);

    av::CodecPtr m_dec;
    const AVStream* m_stream = nullptr;
    bool m_video = false;
    int64_t m_nextPts = AV_NOPTS_VALUE;
    int64_t m_packets = 0;
    int64_t m_frames = 0;
};

} // namespace rb::media
