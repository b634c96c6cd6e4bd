#pragma once
#include "media/av/MediaInternal.h"

// A CD writer at a libburn address of one's choosing, beside the ones the scan finds.
#include "media/burn/BurnDrive.h"

#include <memory>
#include <string>

namespace rb::media::burn {

// How a writer lays the tracks on the disc: as CD audio, which is what the burner burns, or as
// 2048-byte data sectors. libburn's "stdio:" pseudo-drives (a file standing in for a drive) take
// no audio, and one track a disc: with data they go through the same sources, descriptors and
// progress as a CD writer does.
enum class TrackLayout { Audio, Data };

// The drive at a libburn address ("/dev/sr0", or "stdio:/path/file" for a pseudo-drive),
// grabbed; null, with libburn's complaint in `error`, when there is none.
std::unique_ptr<BurnDrive> GrabCdWriter(const std::string& address, TrackLayout layout,
                                        std::string* error = nullptr);

} // namespace rb::media::burn
