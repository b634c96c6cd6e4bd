#pragma once
// Inside rb_media only: how the source's picture becomes the output's frames. Turned upright
// the way players show it; a frame of the size the settings name (or the source's), moved to
// one the encoder can take; the pixels' shape that gives the display aspect the settings name;
// the picture as large as the frame's picture area lets it be without changing its shape,
// centred, with black around; the frame rate and pixel format the encoder takes.

#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "media/av/Libav.h"
#include "media/pipeline/FilterDescription.h"

#include <string>
#include <vector>

namespace rb::media {

struct SourcePicture {
    int width = 0, height = 0; // as decoded
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    AVRational sampleAspect{1, 1}; // the pixels' shape as players show it
    AVRational frameRate{25, 1};
    const int32_t* displayMatrix = nullptr; // how players turn it, or nullptr
};

struct PictureLayout {
    AVRational frameRate{25, 1};
    // The filters after the frame rate's: turning, scaling, the bars, the pixels' shape and format.
    std::vector<FilterStep> steps;
    // The frame made, the area of it the picture fills, the pixels' shape and format.
    int frameWidth = 0, frameHeight = 0;
    int areaWidth = 0, areaHeight = 0;
    AVRational frameSar{1, 1};
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
};

// `notes` receives the warnings for values moved to ones the encoder takes, in order.
PictureLayout LayOutPicture(const VideoSettings& wanted, const AVCodec* encoder, const SourcePicture& source,
                            std::vector<std::string>* notes);

// The filters that bring a source's picture, turned upright, into an area of `width` x
// `height` pixels of the shape `sar`: as large as it fits with its shape kept, centred, black
// around, in `pixelFormat`.
std::vector<FilterStep> FitIntoArea(const SourcePicture& source, int width, int height, AVRational sar,
                                    AVPixelFormat pixelFormat);

} // namespace rb::media
