#pragma once
// Inside rb_media only: how a converted picture spends its bits. The settings' bitrate (or
// the source's, for "the same rate") with its rate buffer; else a fixed quantiser; else the
// encoder's usual rate, or libx264's constant quality. Under a size limit the budget wins
// where it is lower, and a ceiling through the rate buffer keeps the whole range within it.

#include "media/av/MediaInternal.h"

#include "ConvertSettings.h"
#include "media/pipeline/Encoder.h"

namespace rb::media {

// Fills the rate fields of `e`, whose codec, size and frame rate are set. `sourceBitrate` is
// the source picture's bits per second (0 when not known); `budget` the bits per second the
// size limit leaves the picture, 0 without a limit.
void ChooseVideoRate(const VideoSettings& wanted, int64_t sourceBitrate, int64_t budget, VideoEncoding* e);

} // namespace rb::media
