#include "ProgressPercent.h"

#include <algorithm>

namespace rb::media {

int ProgressPercent(double doneSeconds, double rangeSeconds, bool finished, bool cutShort) {
    if (finished && !cutShort) return 100;
    const double percent = rangeSeconds > 0 ? doneSeconds * 100.0 / rangeSeconds : 0;
    // Clamped while still a double: a time far past a tiny stated range does not fit an int.
    return percent > 0 ? int(std::min(percent, 99.0)) : 0;
}

} // namespace rb::media
