// The percent a conversion reports, at its edges.
#include "media/convert/ProgressPercent.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace rb::media;

namespace {

TEST(ProgressPercent, StaysWithinItsRangeUntilTheEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double done, range;
        bool finished, cutShort;
        int percent;
    } cases[] = {
        {0, 10, false, false, 0},       {2.5, 10, false, false, 25},  {9.99, 10, false, false, 99},
        {10, 10, false, false, 99},     {12, 10, false, false, 99}, // the end is only said at the end
        {1e12, 1e-9, false, false, 99}, // far past a tiny stated range: no overflow
        {inf, 10, false, false, 99},    {nan, 10, false, false, 0},   {-3, 10, false, false, 0},
        {5, 0, false, false, 0},        {5, nan, false, false, 0},    // no stated range
        {3, 10, true, false, 100},      {0, 0, true, false, 100},     // finished
        {6, 10, true, true, 60},        {1e12, 1e-9, true, true, 99}, // finished, cut by a size limit
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.done, c.range, c.finished, c.cutShort), c.percent)
            << c.done << " of " << c.range << (c.finished ? " finished" : "") << (c.cutShort ? " cut" : "");
}

} // namespace
