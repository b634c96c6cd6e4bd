/*
 * Fit turns a pixel size and sample aspect into a display size. Scale converts a frame to RGB32 at
 * that size into one kept buffer, readable through Pixels and Stride until the next Scale.
 */
#include "PictureScaler.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace rb::media {

PictureScaler::PictureScaler() = default;

PictureScaler::~PictureScaler() {
    sws_freeContext(m_sws);
    av_free(m_pixels);
}

void PictureScaler::Fit(int width, int height, AVRational sar, int areaWidth, int areaHeight, int* outWidth,
                        int* outHeight) {
    double aspect = height > 0 ? double(width) / height : 1.0;
    if (sar.num > 0 && sar.den > 0) aspect *= av_q2d(sar);
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1.0;
    areaWidth = std::max(areaWidth, 1);
    areaHeight = std::max(areaHeight, 1);
    int w = areaWidth;
    // Width first, then bounded by height. 1920x1080 square pixels in 800x600 gives aspect 1.778
    // and h = 450, which fits. In 800x400, h = 450 is too tall, so h = 400 and w = 711.
    int h = int(std::lround(w / aspect));
    if (h > areaHeight) {
        h = areaHeight;
        w = int(std::lround(h * aspect));
    }
    *outWidth = std::clamp(w, 1, areaWidth);
    *outHeight = std::clamp(h, 1, areaHeight);
}

bool PictureScaler::Scale(const AVFrame* frame, int width, int height) {
    if (frame->width <= 0 || frame->height <= 0 || width <= 0 || height <= 0) return false;
    m_sws = sws_getCachedContext(m_sws, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                 height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) return false;
    if (width != m_width || height != m_height || !m_pixels) {
        av_free(m_pixels);
        // Rows are padded to 64 bytes: width 100 is 400 bytes, stride 448. The buffer is replaced
        // only when the size changes.
        m_stride = FFALIGN(width * 4, 64);
        m_pixels = static_cast<uint8_t*>(av_malloc(size_t(m_stride) * height));
        m_width = m_pixels ? width : 0;
        m_height = m_pixels ? height : 0;
        if (!m_pixels) return false;
    }
    uint8_t* dst[4] = {m_pixels, nullptr, nullptr, nullptr};
    const int dstStride[4] = {m_stride, 0, 0, 0};
    // sws_scale returns the rows written; anything short of the full height counts as failure.
    return sws_scale(m_sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride) == height;
}

} // namespace rb::media
