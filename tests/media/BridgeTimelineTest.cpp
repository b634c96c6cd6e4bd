// A joining bridge's timeline: its length in whole frames of picture and sound, where its
// timestamps begin, and the filters that hold it to its length.
#include "media/convert/BridgeTimeline.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace rb::media;

namespace {

std::string Text(std::vector<FilterStep> steps) {
    FilterChain chain;
    chain.Add(std::move(steps));
    return FilterDescription(std::move(chain)).Text();
}

// `seconds` is a whole number of steps of `num`/`den` seconds.
bool WholeSteps(double seconds, double num, double den) {
    const double steps = seconds * den / num;
    return std::abs(steps - std::round(steps)) < 1e-6 && std::round(steps) >= 1;
}

TEST(BridgeTimeline, LengthIsWholeFramesOfPictureAndSound) {
    const struct {
        double range;
        Ratio rate;
        int64_t frameSize, sampleRate;
        double length;
    } cases[] = {
        {3.0, {25, 1}, 0, 0, 3.0},
        {3.01, {25, 1}, 0, 0, 3.0},                 // to the nearest frame
        {3.03, {25, 1}, 0, 0, 3.04},                // ... either way
        {0.001, {25, 1}, 0, 0, 0.04},               // never shorter than one frame
        {3.0, {}, 0, 0, 3.0},                       // 25 fps when the rate is not set
        {1.0, {25, 1}, 1152, 48000, 0.96},          // MP2 at 48 kHz meets 25 fps every 0.12 s
        {2.5, {25, 1}, 1024, 48000, 2.56},          // AAC: every 0.64 s
        {1.0, {25, 1}, 0, 48000, 1.0},              // PCM takes any number of samples
        {10.0, {30000, 1001}, 0, 0, 10.01},         // 300 NTSC frames
        {10.0, {30000, 1001}, 1152, 48000, 24.024}, // they meet only every 24.024 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range << " s at " << c.rate.num << "/" << c.rate.den << ", "
                                        << c.frameSize << " samples at " << c.sampleRate);
        const double length = BridgeTimeline::WholeFrames(c.range, c.rate, c.frameSize, c.sampleRate);
        EXPECT_NEAR(length, c.length, 1e-9);
        const Ratio r = c.rate.IsSet() ? c.rate : Ratio{25, 1};
        EXPECT_TRUE(WholeSteps(length, r.den, r.num)) << "pictures";
        if (c.frameSize > 0) {
            EXPECT_TRUE(WholeSteps(length, double(c.frameSize), double(c.sampleRate))) << "sound";
        }
    }
}

TEST(BridgeTimeline, FittedToTheRangeThenToTheSound) {
    BridgeTimeline bridge(true, 0, {25, 1});
    EXPECT_EQ(bridge.Length(), 0);
    EXPECT_TRUE(bridge.Filters(true).empty()); // nothing to hold to before the length is known
    bridge.Fit(0);                             // a range of unknown length
    EXPECT_EQ(bridge.Length(), 0);
    bridge.Fit(1.01);
    EXPECT_NEAR(bridge.Length(), 1.0, 1e-9);
    bridge.FitSound(1.01, 1152, 48000);
    EXPECT_NEAR(bridge.Length(), 0.96, 1e-9);
    EXPECT_EQ(Text(bridge.Filters(true)),
              "[in]tpad=stop_mode=clone:stop_duration=0.960000,trim=end=0.960000[out]");
    EXPECT_EQ(Text(bridge.Filters(false)), "[in]apad=whole_len=46080,atrim=end_sample=46080[out]");
    bridge.FitSound(0, 1024, 44100); // a new rate, the length kept
    EXPECT_NEAR(bridge.Length(), 0.96, 1e-9);
    EXPECT_EQ(Text(bridge.Filters(false)), "[in]apad=whole_len=42336,atrim=end_sample=42336[out]");

    FilterStep fps("fps"), resample("aresample");
    bridge.StartPicture(fps);
    bridge.StartSound(resample);
    EXPECT_EQ(Text({fps, resample}), "[in]fps=start_time=0,aresample=async=1:first_pts=0[out]");
}

TEST(BridgeTimeline, AConversionThatIsNoBridgeIsLeftAlone) {
    for (BridgeTimeline other : {BridgeTimeline(), BridgeTimeline(false, 5, {25, 1})}) {
        other.Fit(3);
        other.FitSound(3, 1152, 48000);
        EXPECT_EQ(other.Length(), 0);
        EXPECT_TRUE(other.Filters(true).empty());
        EXPECT_TRUE(other.Filters(false).empty());
        FilterStep fps("fps"), resample("aresample");
        other.StartPicture(fps);
        other.StartSound(resample);
        EXPECT_TRUE(fps.args.empty());
        EXPECT_TRUE(resample.args.empty());
    }
}

TEST(BridgeTimeline, EachItemOfAJoinBeginsWhereTheOneBeforeEnded) {
    // The joiner adds each bridge's length to the next one's start, as reported.
    const double ranges[] = {2.5, 3.33, 1.0, 7.77};
    double timelineStart = 0;
    int64_t expectedOffset = 1'000'000; // a second into the timeline, the first bridge too
    for (double range : ranges) {
        BridgeTimeline bridge(true, timelineStart, {25, 1});
        bridge.Fit(range);
        bridge.FitSound(range, 1152, 48000);
        SCOPED_TRACE(testing::Message() << "starting at " << timelineStart);
        EXPECT_EQ(bridge.OutputOffset(), expectedOffset);
        // Whole 0.12 s steps: exact in microseconds, so the offsets never drift apart.
        expectedOffset += std::llround(bridge.Length() * 1e6);
        EXPECT_EQ(std::llround(bridge.Length() * 1e6) % 120'000, 0);
        timelineStart += bridge.Length();
    }
    EXPECT_EQ(expectedOffset, 1'000'000 + 14'640'000); // 2.52 + 3.36 + 0.96 + 7.80

    // The offset is rounded to the nearest microsecond.
    EXPECT_EQ(BridgeTimeline(true, 2.0000004, {25, 1}).OutputOffset(), 3'000'000);
    EXPECT_EQ(BridgeTimeline(true, 2.0000006, {25, 1}).OutputOffset(), 3'000'001);
}

} // namespace
