#include "VideoRate.h"

#include "EncoderRules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rb::media {

void ChooseVideoRate(const VideoSettings& v, int64_t sourceBitrate, int64_t budget, VideoEncoding* e) {
    const AVCodec* enc = e->codec;
    const bool x264 = std::strcmp(enc->name, "libx264") == 0;
    const bool theora = enc->id == AV_CODEC_ID_THEORA;
    const double fps = av_q2d(e->frameRate);
    int64_t bitrate = v.bitrate > 0 ? v.bitrate : 0;
    if (!bitrate && v.sourceBitrate) bitrate = sourceBitrate;
    int q = 0;
    if (!bitrate && v.qMin > 0) q = (v.qMin + std::max(v.qMin, v.qMax) + 1) / 2;

    const int64_t cap = budget; // the size limit's ceiling, enforced through the rate buffer
    if (cap) {
        if (x264 && !bitrate && !q) {
            // Constant quality stays; the rate buffer keeps it under the budget.
        } else {
            // Fit the whole range: the budget's bitrate wins when it is below what would be used.
            const int64_t natural =
                bitrate ? bitrate : av::DefaultVideoBitrate(enc, e->width, e->height, fps);
            if (budget < natural || !q) {
                bitrate = std::min(budget, natural);
                q = 0;
            }
        }
    }
    if (bitrate) {
        e->bitrate = bitrate;
        int64_t maxRate = v.maxRate > 0 ? v.maxRate : 0;
        int64_t minRate = v.minRate > 0 ? v.minRate : 0;
        if (maxRate && maxRate < bitrate) maxRate = bitrate;
        if (minRate > bitrate) minRate = bitrate;
        int64_t buffer = v.bufferSize > 0 ? v.bufferSize : maxRate;
        if (cap && (!maxRate || maxRate > cap)) maxRate = buffer = std::max(cap, bitrate);
        if (maxRate) {
            e->maxRate = maxRate;
            e->bufferSize = int(std::min<int64_t>(buffer, INT32_MAX));
        }
        if (minRate && av::UsesMpegQuantiser(enc)) e->minRate = minRate;
    } else if (cap) { // libx264 at constant quality under the size limit
        e->maxRate = cap;
        e->bufferSize = int(std::min<int64_t>(cap, INT32_MAX));
    } else if (q) {
        if (x264) {
            e->constantQuality = std::clamp(12 + 2 * q, 0, 51);
        } else if (theora) {
            e->globalQuality = std::clamp(11 - q, 0, 10) * FF_QP2LAMBDA;
        } else if (av::UsesMpegQuantiser(enc) || enc->id == AV_CODEC_ID_SNOW) {
            e->globalQuality = q * FF_QP2LAMBDA;
        } else {
            e->bitrate = av::DefaultVideoBitrate(enc, e->width, e->height, fps);
        }
    } else if (!x264) { // libx264 keeps its own constant-quality default
        e->bitrate = av::DefaultVideoBitrate(enc, e->width, e->height, fps);
    }
    if (av::UsesMpegQuantiser(enc)) {
        if (v.qMin > 0) e->qMin = std::clamp(v.qMin, 1, 31);
        if (v.qMax > 0) e->qMax = std::clamp(std::max(v.qMax, v.qMin), 1, 31);
    }
}

} // namespace rb::media
