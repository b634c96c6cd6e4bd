#pragma once
// Inside rb_media only: the timeline of a joining bridge. Each item of a join is converted
// into a bridge of one common format, and the bridges are appended byte for byte; so each
// bridge's timestamps go on from where the one before it ended (the settings' timelineStart,
// the sum of the lengths the bridges before it reported), its picture and sound both start at
// 0 and last exactly its length, in whole frames of both, so that the next bridge's first
// frames follow this one's last with neither a gap nor an overlap.
#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "media/pipeline/FilterDescription.h"

#include <cstdint>
#include <vector>

namespace rb::media {

class BridgeTimeline {
public:
    BridgeTimeline() = default; // not a bridge: nothing changes
    // `frameRate` is the bridge's picture's (25 fps when not set).
    BridgeTimeline(bool bridge, double timelineStart, Ratio frameRate);

    bool Active() const { return m_active; }
    // The length the bridge is held or cut to; 0 until fitted, or when the range is not known.
    double Length() const { return m_length; }
    // Fits the length to a range of `rangeSeconds`: whole frames of the picture. Nothing
    // changes for an empty range.
    void Fit(double rangeSeconds);
    // Fits it again once the sound's encoder is known: whole frames of its sound too, of
    // `frameSize` samples (0: any number) at `sampleRate`.
    void FitSound(double rangeSeconds, int64_t frameSize, int sampleRate);

    // The length in whole steps of `frameRate`'s pictures and, with a frame size and a sample
    // rate, of the sound's frames too (25 fps and MP2 at 48 kHz meet every 0.12 s); at least
    // one step.
    static double WholeFrames(double rangeSeconds, Ratio frameRate, int64_t frameSize, int64_t sampleRate);

    // The output's timestamps begin here (AV_TIME_BASE units), a second into the timeline
    // and on at timelineStart: the MPEG muxer shifts a file whose first timestamps fall within
    // its preload, and it must treat all bridges alike, the first one too.
    int64_t OutputOffset() const;

    // A bridge's picture starts at 0 even where the source's first frame comes later: for
    // the fps filter.
    void StartPicture(FilterStep& fps) const;
    // A bridge's sound starts at 0 and runs without gaps (sound that begins before the
    // picture is cut, sound that begins after it waits in silence): for the aresample filter.
    void StartSound(FilterStep& resample) const;
    // The picture or sound held or padded to the bridge's length, and cut there; none before
    // the length is known.
    std::vector<FilterStep> Filters(bool video) const;

private:
    bool m_active = false;
    double m_timelineStart = 0;
    Ratio m_frameRate{25, 1};
    double m_length = 0;
    int m_sampleRate = 48000;
};

} // namespace rb::media
