/*
 * Turns a positive number into its nearest whole-number ratio; any other value gives an unset
 * ratio.
 */
#include "ConvertSettings.h"

#include "media/av/Libav.h"

namespace rb::media {

Ratio RatioOf(double value) {
    if (!(value > 0)) return {};
    const AVRational r = av_d2q(value, 100000);
    return r.num > 0 && r.den > 0 ? Ratio{r.num, r.den} : Ratio{};
}

} // namespace rb::media
