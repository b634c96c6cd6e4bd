// Keeping an output under a size limit: the picture's bitrate chosen before the work starts,
// and the packets admitted while it runs.
#include "media/convert/SizeBudget.h"

#include <gtest/gtest.h>

using namespace rb::media;

namespace {

TEST(SizeBudget, PictureBitrateFitsTheRangeBesideTheSound) {
    const struct {
        const char* what;
        int64_t limit;
        const char* muxer;
        double seconds, fps;
        SoundShare sound;
        int64_t bitrate;
    } cases[] = {
        {"no limit", 0, "avi", 100, 25, {128000, 0}, 0},
        {"no range", 10'000'000, "avi", 0, 25, {128000, 0}, 0},
        // AVI: 34 bytes a packet, 16 KB of header and 4 KB of index beside 10 MB.
        {"avi", 10'000'000, "avi", 100, 25, {128000, 0}, 600236},
        // No overhead of its own: 3% of the payload, 32 bytes a packet, 16 KB at each end.
        {"other container", 1'000'000, "nut", 10, 25, {64000, 31.25}, 614286},
        {"more pictures, more packets", 1'000'000, "nut", 10, 50, {64000, 31.25}, 608569},
        {"no sound", 5'000'000, "mp4", 20, 30, {0, 0}, 1827164},
        {"the sound alone overflows", 100'000, "mp4", 60, 25, {128000, 0}, 16000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeBudget::VideoBitrateForLimit(c.limit, c.muxer, c.seconds, c.fps, c.sound), c.bitrate)
            << c.what;
}

TEST(SizeBudget, SoundShareOfAnEncoderOrACopy) {
    AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
    ASSERT_TRUE(encoder);
    AVCodecParameters* copied = avcodec_parameters_alloc();
    ASSERT_TRUE(copied);

    encoder->bit_rate = 128000;
    encoder->sample_rate = 48000;
    encoder->frame_size = 1152;
    SoundShare s = SizeBudget::SoundShareOf(encoder, copied); // the encoder wins
    EXPECT_EQ(s.bitsPerSecond, 128000);
    EXPECT_DOUBLE_EQ(s.packetsPerSecond, 48000.0 / 1152);

    encoder->bit_rate = 0; // PCM: any number of samples, no bitrate of its own
    encoder->frame_size = 0;
    s = SizeBudget::SoundShareOf(encoder, nullptr);
    EXPECT_EQ(s.bitsPerSecond, 0);
    EXPECT_DOUBLE_EQ(s.packetsPerSecond, 50.0);

    copied->codec_id = AV_CODEC_ID_PCM_S16LE;
    copied->sample_rate = 44100;
    av_channel_layout_default(&copied->ch_layout, 2);
    s = SizeBudget::SoundShareOf(nullptr, copied); // from the samples when the stream states no bitrate
    EXPECT_EQ(s.bitsPerSecond, 16 * 44100 * 2);
    EXPECT_EQ(s.packetsPerSecond, 0);
    copied->bit_rate = 192000;
    EXPECT_EQ(SizeBudget::SoundShareOf(nullptr, copied).bitsPerSecond, 192000);

    s = SizeBudget::SoundShareOf(nullptr, nullptr);
    EXPECT_EQ(s.bitsPerSecond, 0);
    EXPECT_EQ(s.packetsPerSecond, 0);

    avcodec_parameters_free(&copied);
    avcodec_free_context(&encoder);
}

TEST(SizeBudget, RefusesThePacketThatWouldCrossTheLimit) {
    // 100 bytes of header, 50 of trailer, 10 a packet, 10% of the payload (rounded up).
    SizeBudget budget(1100, {0.10, 10, 100, 50});
    ASSERT_TRUE(budget.Active());
    EXPECT_EQ(budget.Projected(), 150);
    EXPECT_TRUE(budget.Admit(401)); // 100 + 401 + 41 + 10 + 50
    EXPECT_EQ(budget.Projected(), 602);
    EXPECT_TRUE(budget.Admit(400)); // 100 + 801 + 81 + 20 + 50 = 1052
    EXPECT_FALSE(budget.Admit(40)); // 100 + 841 + 85 + 30 + 50 = 1106: refused, and not counted
    EXPECT_EQ(budget.Projected(), 1052);
    EXPECT_TRUE(budget.Admit(10)); // a smaller one still fits: 1073
    budget.SetHeaderBytes(130);    // the real header is larger than the guess
    EXPECT_EQ(budget.Projected(), 1103);
    EXPECT_FALSE(budget.Admit(0));

    SizeBudget none;
    EXPECT_FALSE(none.Active());
    EXPECT_TRUE(none.Admit(1 << 30));
}

} // namespace
