#pragma once
// Inside rb_media only: one conversion, run on the calling thread from opening the source to
// renaming the finished output into place.
#include "media/av/MediaInternal.h"

#include "ConvertJob.h"

#include <atomic>

namespace rb::media {

// Reports through `events` (progress, errors; not done) and returns true when the destination
// was written. Ends early, without an error event, once `abort` is set.
bool Transcode(const ConvertSettings& settings, const ConvertEvents& events, const std::atomic<bool>& abort);

} // namespace rb::media
