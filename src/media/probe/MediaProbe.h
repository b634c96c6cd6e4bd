#pragma once
#include "ProbeResult.h"

#include <atomic>
#include <string>

namespace rb::media {

// Opens the file, reads its streams and decodes the first frame of the main video and audio
// stream. A file that cannot be opened, or none of whose main streams decodes, is not ok.
// Setting `abort` ends the probe at its next read (a slow network drive), not ok.
ProbeResult ProbeMedia(const std::string& path, const std::atomic<bool>* abort = nullptr);

// Probes the items a join's bridges name (the joiner's appended bridges): each must probe
// well; the length is the sum of theirs (their ranges applied), the streams are the first
// item's that has each. Not ok, naming the item, when one does not probe.
ProbeResult ProbeJoined(const std::string& joinList, const std::atomic<bool>* abort = nullptr);

// The short readable name of a codec from libavcodec's codec name ("h264" gives "H.264").
std::string ReadableCodecName(const std::string& codecName);

} // namespace rb::media
