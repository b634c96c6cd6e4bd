#include "JoinedTimeline.h"

#include <cstdlib>

namespace rb::media {

void JoinedTimeline::Mend(AVPacket* pkt) {
    Track& t = m_tracks[pkt->stream_index];
    // The decoding time runs on packet by packet even where the showing order is not that.
    const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (ts == AV_NOPTS_VALUE) return; // the reader counts it on from the one before
    int64_t at = ts + t.shift;
    if (t.last != AV_NOPTS_VALUE && t.step > 0) {
        const int64_t expected = t.last + t.step;
        if (std::llabs(at - expected) * 2 > t.step) {
            t.shift += expected - at;
            at = expected;
            ++m_joins;
        }
    }
    if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += t.shift;
    if (pkt->dts != AV_NOPTS_VALUE) pkt->dts += t.shift;
    // A packet that does not tell its length lasts as long as the one before it did.
    if (pkt->duration > 0)
        t.step = pkt->duration;
    else if (t.last != AV_NOPTS_VALUE && at > t.last)
        t.step = at - t.last;
    t.last = at;
}

} // namespace rb::media
