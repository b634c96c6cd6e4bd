#pragma once
// Inside rb_media only: moving times between seconds and the time bases of streams, encoders
// and filters, and writing ratios and times the way filter arguments take them.
#include "Libav.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace rb::media::av {

inline double Seconds(int64_t ts, AVRational tb) {
    return ts * av_q2d(tb);
}

// A time in seconds as a timestamp of the time base, rounded through microseconds as libav's
// own seeking does.
inline int64_t Timestamp(double seconds, AVRational tb) {
    return av_rescale_q(std::llround(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, tb);
}

inline bool Valid(AVRational r) {
    return r.num > 0 && r.den > 0;
}

// How long a frame lasts, in the time base of whatever gave it; 0 or less when not known.
// Filters pass it on unchanged, so a frame that crossed into another time base must be told
// its length anew.
inline int64_t& FrameDuration(AVFrame* f) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(57, 30, 100)
    return f->duration;
#else
    return f->pkt_duration;
#endif
}

// "30000/1001"
inline std::string RatioText(AVRational r) {
    return std::to_string(r.num) + "/" + std::to_string(r.den);
}

// Seconds with six decimals, as filter arguments take times.
inline std::string SecondsText(double seconds) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.6f", seconds);
    return buf;
}

} // namespace rb::media::av
