#pragma once
// Inside rb_media only: turns decoded pictures into 32-bit pictures of the size they are
// shown at, with libswscale; the context is kept while the sizes and formats stay the same.
#include "media/av/Libav.h"

#include <cstdint>
#include <memory>

struct SwsContext;

namespace rb::media {

class PictureScaler {
public:
    PictureScaler();
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // The size a picture of width x height pixels (each `sampleAspect` wide, 0/1 when not
    // known) takes in an area, its shape kept; at least 1 x 1.
    static void Fit(int width, int height, AVRational sampleAspect, int areaWidth, int areaHeight,
                    int* outWidth, int* outHeight);

    // Scales the frame to width x height; false when libswscale refuses its format.
    bool Scale(const AVFrame* frame, int width, int height);
    const uint8_t* Pixels() const { return m_pixels; }
    int Stride() const { return m_stride; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    SwsContext* m_sws = nullptr;
    uint8_t* m_pixels = nullptr; // av_malloc'd, aligned as libswscale likes it
    int m_stride = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace rb::media
