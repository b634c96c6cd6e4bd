#pragma once
// Inside rb_media only: the part of the source a conversion takes, in seconds of the file.
// Decoded streams are cut by filters on the exact times. A copied picture can only begin at a
// key frame; with key-frame cuts the range moves to the key frames at or before its start and
// its end, so that ranges cut at the same seconds join up without a gap or a frame twice, and
// the copied sound follows the same times.
#include "media/av/MediaInternal.h"

#include "media/av/Libav.h"
#include "media/pipeline/FilterDescription.h"

#include <limits>
#include <vector>

namespace rb::media {

class SourceRange {
public:
    static constexpr double kNoEnd = std::numeric_limits<double>::infinity();

    SourceRange() = default;
    // `sourceStart`: the time of the file's first packet; `duration`: the length its header
    // states, 0 when none; `startSeconds` and `lengthSeconds` (0: to the end) as the settings
    // give them, from the start of the file.
    SourceRange(double sourceStart, double duration, double startSeconds, double lengthSeconds);

    double Start() const { return m_start; }
    double End() const { return m_end; } // kNoEnd for the file's end
    bool HasEnd() const { return m_end != kNoEnd; }
    // The range's length as far as it is known; 0 when neither it nor the file's is stated.
    double Seconds() const { return m_seconds; }
    bool AtKeyFrames() const { return m_keyCuts; }

    // Moves the range to the key frames of `picture` (a copied one; nullptr leaves it).
    void CutAtKeyFrames(const AVStream* picture);

    // Drops the frames before the start and from the end on, and begins the time at 0.
    std::vector<FilterStep> Filters(bool video) const;
    // A decoded frame at `seconds` of the file is past the range.
    bool PastEnd(double seconds) const { return HasEnd() && seconds >= m_end; }

    // What becomes of a copied stream's packet, read in order. `started` tells whether the
    // stream has taken its first packet yet, and is set once it does.
    enum class Copied { Skip, Take, End };
    Copied ForCopy(const AVPacket* pkt, AVRational timeBase, bool video, bool* started) const;

private:
    // The time of the key frame at or before `t` in the picture's index; `t` itself when the
    // file has no index to tell.
    static double keyFrameAtOrBefore(const AVStream* st, double t);

    double m_sourceStart = 0;
    double m_duration = 0;
    bool m_startAsked = false; // a start later than the file's own
    double m_start = 0;
    double m_end = kNoEnd;
    double m_seconds = 0;
    bool m_keyCuts = false;
};

} // namespace rb::media
