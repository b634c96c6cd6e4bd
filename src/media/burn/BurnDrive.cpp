/*
 * Helpers shared by both burn drives: the sectors a track fills, the .bin name paired with a cue
 * sheet, and the reason shown when a disc cannot take an audio session.
 */
#include "BurnDrive.h"

namespace rb::media::burn {

std::int64_t TrackSectors(std::int64_t dataBytes) {
    // Rounds up: 2353 bytes take 2 sectors. Anything under 300 sectors becomes 300, so even a
    // 0-byte track takes 300.
    const std::int64_t sectors = (dataBytes + kSectorBytes - 1) / kSectorBytes;
    return sectors < kMinTrackSectors ? kMinTrackSectors : sectors;
}

std::string BinPathFor(const std::string& cuePath) {
    const std::size_t n = cuePath.size();
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // There must be a non-slash character before ".cue". So "A.CUE" gives "A.bin", while
    // "/dir/.cue" and ".cue" get ".bin" appended whole.
    const bool cue = n > 4 && cuePath[n - 4] == '.' && lower(cuePath[n - 3]) == 'c' &&
                     lower(cuePath[n - 2]) == 'u' && lower(cuePath[n - 1]) == 'e' && cuePath[n - 5] != '/';
    return cue ? cuePath.substr(0, n - 4) + ".bin" : cuePath + ".bin";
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
    // Profile 0 (unknown) passes here. A CD-ROM (0x08) is refused below whatever its status, and
    // Blank or Appendable reach the empty answer.
    if (profile != 0 && profile != 0x08 && !writableCd) return "Not a CD.";
    if (status == DiscStatus::Full) return "The disc is not blank.";
    if (profile == 0x08) return "The disc is not blank.";
    return std::string();
}

} // namespace rb::media::burn
