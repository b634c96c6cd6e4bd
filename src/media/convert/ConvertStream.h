#pragma once
// Inside rb_media only: one stream of a conversion and what becomes of it: copied as it is,
// or decoded, filtered and encoded.
#include "media/av/MediaInternal.h"

#include "media/av/Libav.h"
#include "media/pipeline/Decoder.h"
#include "media/pipeline/Encoder.h"
#include "media/pipeline/FilterGraph.h"
#include "media/pipeline/StageQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rb::media {

// How many packets and frames may wait between two stages that run side by side: enough
// to smooth out a picture that takes longer than the others, few enough that decoded
// pictures do not pile up in memory.
constexpr size_t kPacketsWaiting = 8;
constexpr size_t kFramesWaiting = 4;

struct ConvertStream {
    bool video = false;
    bool copy = false;
    AVStream* ist = nullptr;
    AVStream* ost = nullptr;
    const AVCodec* encoder = nullptr;
    std::string label; // the codec's name as the user picked it, for messages
    Decoder dec;
    FilterGraph graph;
    Encoder enc;
    av::BsfPtr bsf; // copied H.264 from MP4-like sources into containers that want start codes
    std::atomic<bool> ended = false; // past the end of the range: nothing more goes in
    bool started = false;            // a copied stream has reached its first usable packet
    int64_t packetsCopied = 0;
    int64_t framesEncoded = 0;
    // Each stage's own frames and packets, so that stages on different threads share none.
    av::FramePtr decoded, filtered;
    av::PacketPtr encoded;
    AVRational encTb{0, 1}, outTb{0, 1};
    int outIndex = 0;
    // Between the stages, when they run side by side.
    StageQueue<av::PacketPtr> toDecoder{kPacketsWaiting};
    StageQueue<av::FramePtr> toFilters{kFramesWaiting};
    StageQueue<av::FramePtr> toEncoder{kFramesWaiting};

    const char* kind() const { return video ? "video" : "audio"; }
};

} // namespace rb::media
