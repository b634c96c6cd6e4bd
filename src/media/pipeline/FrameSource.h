#pragma once
// Inside rb_media only: a source that gives decoded frames rather than a file's packets (an
// effects script, the items of a join). The demuxer hands its frames on as packets, so that
// whatever reads a file reads such a source the same way.
#include "FilterGraph.h"
#include "media/av/Libav.h"

#include <string>

namespace rb::media {

class FrameSource {
public:
    virtual ~FrameSource() = default;

    virtual bool HasVideo() const = 0;
    virtual bool HasAudio() const = 0;
    // Its frames: size, pixel format, pixel shape, rate and time base; the sound's rate,
    // layout, sample format (packed) and time base.
    virtual VideoFrameFormat VideoFormat() const = 0;
    virtual AudioFrameFormat AudioFormat() const = 0;
    // Its length as far as it is known.
    virtual double DurationSeconds() const = 0;

    // The next frame, picture and sound interleaved by time; `*video` tells which. 0,
    // AVERROR_EOF after the last, another error when reading failed part-way (Error says why).
    virtual int Read(AVFrame* frame, bool* video) = 0;
    // Starts again so that the next frames are those from `seconds` on.
    virtual int SeekTo(double seconds) = 0;
    // Why opening or reading failed.
    virtual const std::string& Error() const = 0;
};

} // namespace rb::media
