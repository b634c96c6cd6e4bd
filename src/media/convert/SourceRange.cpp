/*
 * Works out which seconds of the source a conversion keeps, and how each kind of stream is held to
 * them. The constructor turns the settings' start and length into file times and a known length.
 * CutAtKeyFrames can then move both ends back to key frames of a copied picture, using the
 * stream's index. Filters gives decoded streams trim and setpts steps on those times. ForCopy
 * decides, packet by packet, whether a copied stream skips, takes or ends, and its key-frame
 * checks only apply once CutAtKeyFrames has run.
 */
#include "SourceRange.h"

#include "media/av/Timestamps.h"

#include <algorithm>

namespace rb::media {

SourceRange::SourceRange(double sourceStart, double duration, double startSeconds, double lengthSeconds)
    : m_sourceStart(sourceStart), m_duration(duration), m_startAsked(startSeconds > 0) {
    m_start = sourceStart + startSeconds;
    m_end = lengthSeconds > 0 ? m_start + lengthSeconds : kNoEnd;
    const double rest = duration > 0 ? duration - startSeconds : 0;
    // For example, with sourceStart 2, duration 60, start 10 and length 80: m_start is 12, m_end
    // is 92 and rest is 50, so m_seconds is 50. With length 0, m_end stays kNoEnd and m_seconds is
    // also 50.
    m_seconds = lengthSeconds > 0 ? (rest > 0 ? std::min(lengthSeconds, rest) : lengthSeconds) : rest;
}

double SourceRange::keyFrameAtOrBefore(const AVStream* st, double t) {
    const int64_t ts = av::Timestamp(t, st->time_base);
    // The backward flag picks the index entry at or before ts, and a negative result means there
    // is none.
    const int i = av_index_search_timestamp(const_cast<AVStream*>(st), ts, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry* e = i >= 0 ? avformat_index_get_entry(const_cast<AVStream*>(st), i) : nullptr;
    return e && (e->flags & AVINDEX_KEYFRAME) ? av::Seconds(e->timestamp, st->time_base) : t;
}

void SourceRange::CutAtKeyFrames(const AVStream* picture) {
    if (!picture) return;
    // For example, with key frames at 10 and 20, a range from 12.4 to 25.3 becomes 10 to 20, so
    // m_seconds is 10. The start is never moved before the file's first packet.
    if (m_start > m_sourceStart) m_start = std::max(m_sourceStart, keyFrameAtOrBefore(picture, m_start));
    if (m_end != kNoEnd) m_end = std::max(m_start, keyFrameAtOrBefore(picture, m_end));
    // With no end and no stated duration, end falls back to m_start, so the length stays 0.
    const double end = m_end != kNoEnd ? m_end : (m_duration > 0 ? m_sourceStart + m_duration : m_start);
    m_seconds = std::max(0.0, end - m_start);
    m_keyCuts = true;
}

std::vector<FilterStep> SourceRange::Filters(bool video) const {
    std::vector<FilterStep> steps;
    // setpts runs even when nothing is trimmed; then m_start is the first packet's time, so the
    // output still begins at 0.
    if (m_startAsked || m_end != kNoEnd) {
        FilterStep trim(video ? "trim" : "atrim");
        trim.Arg("start", av::SecondsText(m_start));
        if (m_end != kNoEnd) trim.Arg("end", av::SecondsText(m_end));
        steps.push_back(std::move(trim));
    }
    steps.push_back(
        FilterStep(video ? "setpts" : "asetpts").Arg("expr", "PTS-" + av::SecondsText(m_start) + "/TB"));
    return steps;
}

SourceRange::Copied SourceRange::ForCopy(const AVPacket* pkt, AVRational tb, bool video,
                                         bool* started) const {
    // dts comes first because it follows read order; pts is the fallback.
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (!*started && m_startAsked) {
        // A copied picture can only start at a key frame; copied sound starts at the range.
        if (video && !(pkt->flags & AV_PKT_FLAG_KEY)) return Copied::Skip;
        // The 1e-3 slack keeps a key frame whose rounded time lands just under m_start.
        if (video && m_keyCuts && pkt->pts != AV_NOPTS_VALUE && av::Seconds(pkt->pts, tb) < m_start - 1e-3)
            return Copied::Skip; // a key frame before the range's own
        // Sound is skipped only when its packet ends at or before the start, so a packet that
        // straddles the start is kept.
        if (!video && pkt->pts != AV_NOPTS_VALUE && av::Seconds(pkt->pts + pkt->duration, tb) <= m_start)
            return Copied::Skip;
        *started = true;
    }
    // Cut at a key frame, the range ends at the key frame the next range begins with.
    const bool keyEnd = m_keyCuts && video && (pkt->flags & AV_PKT_FLAG_KEY) && pkt->pts != AV_NOPTS_VALUE &&
                        av::Seconds(pkt->pts, tb) >= m_end - 1e-3;
    // Reaching the end or the range's last key frame returns End, and copyPacket then marks the
    // stream ended.
    if (keyEnd || (m_end != kNoEnd && ts != AV_NOPTS_VALUE && av::Seconds(ts, tb) >= m_end))
        return Copied::End;
    return Copied::Take;
}

} // namespace rb::media
