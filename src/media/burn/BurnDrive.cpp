#include "BurnDrive.h"

namespace rb::media::burn {

std::int64_t TrackSectors(std::int64_t dataBytes) {
    const std::int64_t sectors = (dataBytes + kSectorBytes - 1) / kSectorBytes;
    return sectors < kMinTrackSectors ? kMinTrackSectors : sectors;
}

std::string DiscStateText(DiscStatus status, int profile) {
    switch (status) {
    case DiscStatus::Empty:
        return "No disc.";
    case DiscStatus::Unready:
        return "The disc is not ready.";
    case DiscStatus::Ungrabbed:
        return "The drive is in use by another program.";
    case DiscStatus::Unsuitable:
        return "This disc cannot be written.";
    default:
        break;
    }
    // Only a CD takes an audio session; a CD-ROM is pressed, not written.
    const bool writableCd = profile == 0x09 || profile == 0x0a;
    if (profile != 0 && profile != 0x08 && !writableCd) return "Not a CD.";
    if (status == DiscStatus::Full) return "The disc is not blank.";
    if (profile == 0x08) return "The disc is not blank.";
    return std::string();
}

} // namespace rb::media::burn
