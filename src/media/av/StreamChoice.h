#pragma once
// Inside rb_media only: which stream of a file stands for its picture and which for its sound.
#include "Libav.h"

namespace rb::media::av {

// The index of the main stream of the kind, or -1. Cover pictures are not video; streams
// without a decoder are passed over. Among the rest the default-marked one wins, then the
// largest picture or the most channels, then the first.
int MainStream(const AVFormatContext* ic, AVMediaType type);

} // namespace rb::media::av
