#pragma once
// Inside rb_media only: the percent a conversion reports.

#include "media/av/MediaInternal.h"

namespace rb::media {

// Whole percents of the range done: 100 only once the conversion has finished the whole
// range; 99 at most before that, and at the end of a range that a size limit cut short. Any
// time, however far past the range's stated length, or not a number, stays within 0..99.
int ProgressPercent(double doneSeconds, double rangeSeconds, bool finished, bool cutShort);

} // namespace rb::media
