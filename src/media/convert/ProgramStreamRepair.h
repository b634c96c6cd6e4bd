#pragma once
// Inside rb_media only: a pass over a finished MPEG program stream (MPEG-1 system syntax, as
// the "mpeg" muxer writes it) that keeps AC-3 sound decodable with exact timestamps.
//
// The muxer cuts the sound into packets of a fixed size without regard to frame borders, and
// stamps each packet with the time of the first frame that begins in it. When a frame begins
// in the last few bytes of a packet, so that its 7-byte header only completes in the next
// packet, common readers (libavformat's among them) give that frame the next packet's time
// stamp, and the frame after it the same time again: two frames with one time, and the
// decoders stop over a timestamp that does not increase. Dropping the next packet's time stamp
// (it is optional; the reader counts on from the frame before) leaves every frame its own time.
#include "media/av/MediaInternal.h"

#include <string>

namespace rb::media {

// Rewrites the file in place. Returns the number of time stamps dropped, or -1 with the
// system's reason in `error` when the file cannot be read or written.
int DropMisleadingAc3Timestamps(const std::string& path, std::string* error);

} // namespace rb::media
