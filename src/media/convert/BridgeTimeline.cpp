/*
 * Works out a joining bridge's length and the filter steps that pad and cut its picture and sound
 * to it. Fit sets the length in whole picture frames; FitSound refits it once the sound encoder's
 * frame size is known; Filters then gives tpad and trim, or apad and atrim, for that length.
 * StartPicture, StartSound and OutputOffset line up the start. An inactive timeline adds no filter
 * step or argument.
 */
#include "BridgeTimeline.h"

#include "media/av/Timestamps.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>

namespace rb::media {

BridgeTimeline::BridgeTimeline(bool bridge, double timelineStart, Ratio frameRate)
    : m_active(bridge), m_timelineStart(timelineStart),
      m_frameRate(frameRate.IsSet() ? frameRate : Ratio{25, 1}) {}

// The step is the smallest length holding whole frames of both: at 25 fps a frame is 1/25 s and
// 1152 samples at 48000 Hz are 3/125 s, so lcm(1,3)/gcd(25,125) gives 3/25 = 0.12 s; a 10.05 s
// range is 83.75 steps, rounded to 84, giving 10.08 s.
double BridgeTimeline::WholeFrames(double rangeSeconds, Ratio r, int64_t frameSize, int64_t sampleRate) {
    if (!r.IsSet()) r = {25, 1};
    int64_t num = r.den, den = r.num; // a frame's length, num/den seconds
    if (frameSize > 0 && sampleRate > 0) {
        const int64_t g1 = std::gcd(num, den), g2 = std::gcd(frameSize, sampleRate);
        const int64_t a = num / g1, b = den / g1, c = frameSize / g2, d = sampleRate / g2;
        num = std::lcm(a, c);
        den = std::gcd(b, d);
    }
    const double step = double(num) / den;
    return std::max<int64_t>(1, std::llround(rangeSeconds / step)) * step;
}

void BridgeTimeline::Fit(double rangeSeconds) {
    if (!m_active || rangeSeconds <= 0) return;
    m_length = WholeFrames(rangeSeconds, m_frameRate, 0, 0);
}

void BridgeTimeline::FitSound(double rangeSeconds, int64_t frameSize, int sampleRate) {
    if (!m_active) return;
    // The rate is kept even for an empty range, since Filters needs it for any length fitted
    // before.
    m_sampleRate = sampleRate;
    if (rangeSeconds <= 0) return;
    m_length = WholeFrames(rangeSeconds, m_frameRate, frameSize, sampleRate);
}

int64_t BridgeTimeline::OutputOffset() const {
    // One second plus timelineStart in microseconds: a start of 12.5 s gives 13500000.
    return std::llround((1.0 + m_timelineStart) * AV_TIME_BASE);
}

void BridgeTimeline::StartPicture(FilterStep& fps) const {
    if (m_active) fps.Arg("start_time", "0");
}

void BridgeTimeline::StartSound(FilterStep& resample) const {
    if (m_active) resample.Arg("async", 1).Arg("first_pts", 0);
}

std::vector<FilterStep> BridgeTimeline::Filters(bool video) const {
    std::vector<FilterStep> steps;
    if (!m_active || m_length <= 0) return steps;
    const std::string len = av::SecondsText(m_length);
    if (video) {
        steps.push_back(FilterStep("tpad").Arg("stop_mode", "clone").Arg("stop_duration", len));
        steps.push_back(FilterStep("trim").Arg("end", len));
    } else {
        // The length in samples, as apad and atrim count: 0.12 s at 48000 Hz is 5760.
        const std::string samples = std::to_string(std::llround(m_length * m_sampleRate));
        steps.push_back(FilterStep("apad").Arg("whole_len", samples));
        steps.push_back(FilterStep("atrim").Arg("end_sample", samples));
    }
    return steps;
}

} // namespace rb::media
