#pragma once
// Inside rb_media only: one encoder, opened from typed values. Frames go in with timestamps in
// the encoder's time base (the inverse of the frame rate for pictures, one over the sample
// rate for sound); packets come out in the same time base. Sending nullptr starts the flush,
// after which Receive gives what the encoder still holds until AVERROR_EOF.
#include "media/av/ChannelLayout.h"
#include "media/av/Libav.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>

namespace rb::media {

struct VideoEncoding {
    const AVCodec* codec = nullptr;
    int width = 0, height = 0;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational sampleAspect{1, 1};
    AVRational frameRate{25, 1};
    // Bits per second and bits; 0 leaves each to the encoder.
    int64_t bitrate = 0, minRate = 0, maxRate = 0;
    int bufferSize = 0;
    int qMin = 0, qMax = 0;                // the quantiser's bounds, 0 for the encoder's own
    std::optional<int> globalQuality;      // a fixed quality (lambda units), instead of a bitrate
    std::optional<double> constantQuality; // libx264's constant rate factor
    int level = -99;                       // FF_LEVEL_UNKNOWN: the encoder's own
    unsigned codecTag = 0;                 // a four-character tag the container takes, 0 for its own
    std::string options;                   // "key=value:key=value" for the encoder
    int threads = 0;
};

struct AudioEncoding {
    const AVCodec* codec = nullptr;
    int sampleRate = 0;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    av::ChannelLayout layout;
    int64_t bitrate = 0; // 0 for the encoder's own choice
    int threads = 0;
};

class Encoder {
public:
    // `globalHeader`: the container keeps the codec's headers once (Muxer::WantsGlobalHeader).
    // libav's error number, 0 when open.
    int Open(const VideoEncoding& settings, bool globalHeader);
    int Open(const AudioEncoding& settings, bool globalHeader);

    AVCodecContext* Context() const { return m_enc.get(); }
    const AVCodec* Codec() const { return m_enc ? m_enc->codec : nullptr; }
    bool Video() const { return m_video; }
    // Samples in every frame the encoder takes; 0 when it takes any number.
    int FrameSize() const;

    // A frame (nullptr: the end). libav's error number; sending after the end is no error.
    int Send(const AVFrame* frame);
    // The next packet: 0, AVERROR(EAGAIN) until more frames come, AVERROR_EOF after the end.
    int Receive(AVPacket* packet);

    // Sends a frame (nullptr: the end) and hands each packet that comes out to `onPacket`,
    // which returns false to stop taking them. Once `abort` is set no more packets are taken:
    // the flush at the end can hold many frames' work. 0 when the encoder has given all it
    // has for now, kStopped when `onPacket` stopped, AVERROR_EXIT at an abort, else libav's
    // error number.
    static constexpr int kStopped = 1;
    int Encode(const AVFrame* frame, AVPacket* packet, const std::function<bool(AVPacket*)>& onPacket,
               const std::atomic<bool>* abort);

private:
    int open(AVDictionary** options);

    av::CodecPtr m_enc;
    bool m_video = false;
};

} // namespace rb::media
