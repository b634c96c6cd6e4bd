#pragma once
#include "ProbeResult.h"

#include <string>

namespace rb::media {

// Opens the file, reads its streams and decodes the first frame of the main video and audio
// stream. A file that cannot be opened, or none of whose main streams decodes, is not ok.
ProbeResult ProbeMedia(const std::string& path);

// The short readable name of a codec from libavcodec's codec name ("h264" gives "H.264").
std::string ReadableCodecName(const std::string& codecName);

} // namespace rb::media
