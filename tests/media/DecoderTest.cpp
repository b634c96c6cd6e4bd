// Reading and decoding on their own, as the preview player will use them: every frame of a
// small clip with its time, times given to frames that come without one, and seeking to the
// key frame before a position.
#include "media/pipeline/Decoder.h"
#include "MediaTestUtil.h"
#include "media/av/Timestamps.h"
#include "media/pipeline/Demuxer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::media;
using namespace rb::test;

namespace {

class DecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // Two seconds at 25 fps, a key frame every 10 frames (0.4 s), sound at 44.1 kHz.
        ASSERT_TRUE(MakeMedia(s_dir->filePath("clip.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                               "-i", "sine=sample_rate=44100:duration=2", "-c:v", "mpeg4", "-g", "10", "-bf",
                               "0", "-c:a", "aac"}));
        // A raw H.264 stream: its frames come without timestamps.
        ASSERT_TRUE(MakeMedia(s_dir->filePath("raw.h264"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v",
                               "libx264", "-bf", "0", "-f", "h264"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string path(const char* name) { return s_dir->filePath(name).toStdString(); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* DecoderTest::s_dir = nullptr;

struct Decoded {
    std::vector<int64_t> pts;
    std::vector<int> samples;
    std::vector<bool> key;
};

bool isKey(const AVFrame* f) {
#if LIBAVUTIL_VERSION_INT >= AV_VERSION_INT(58, 7, 100)
    return f->flags & AV_FRAME_FLAG_KEY;
#else
    return f->key_frame;
#endif
}

// Reads the file to its end (or until `limit` frames of the decoder's stream came), handing
// the packets of the decoder's stream to it.
Decoded decode(Demuxer& in, Decoder& dec, size_t limit = SIZE_MAX) {
    Decoded d;
    av::PacketPtr pkt = av::MakePacket();
    av::FramePtr frame = av::MakeFrame();
    auto take = [&] {
        while (d.pts.size() < limit && dec.Receive(frame.get()) == 0) {
            d.pts.push_back(frame->pts);
            d.samples.push_back(frame->nb_samples);
            d.key.push_back(isKey(frame.get()));
            av_frame_unref(frame.get());
        }
    };
    while (d.pts.size() < limit && in.Read(pkt.get()) == 0) {
        if (pkt->stream_index == dec.Stream()->index) {
            dec.Send(pkt.get());
            take();
        }
        av_packet_unref(pkt.get());
    }
    if (d.pts.size() < limit) {
        dec.Send(nullptr);
        take();
    }
    return d;
}

TEST_F(DecoderTest, EveryFrameOfAClipWithItsTime) {
    Demuxer in;
    ASSERT_EQ(in.Open(path("clip.mp4"), nullptr), 0);
    EXPECT_NEAR(in.DurationSeconds(), 2.0, 0.05);
    const int v = in.MainStream(AVMEDIA_TYPE_VIDEO), a = in.MainStream(AVMEDIA_TYPE_AUDIO);
    ASSERT_GE(v, 0);
    ASSERT_GE(a, 0);

    Decoder video;
    ASSERT_EQ(video.Open(in, v, 0), 0);
    EXPECT_TRUE(video.Video());
    EXPECT_EQ(video.VideoFormat().width, 160);
    EXPECT_EQ(video.VideoFormat().height, 120);
    const Decoded frames = decode(in, video);
    ASSERT_EQ(frames.pts.size(), 50u);
    const AVRational tb = video.Stream()->time_base;
    for (size_t i = 0; i < frames.pts.size(); ++i) {
        EXPECT_NEAR(av::Seconds(frames.pts[i], tb), i / 25.0, 0.001) << "frame " << i;
        EXPECT_EQ(frames.key[i], i % 10 == 0) << "frame " << i;
    }
    EXPECT_EQ(video.FramesDecoded(), 50);

    // The sound: one frame after the other, each starting where the last one ended.
    Demuxer again;
    ASSERT_EQ(again.Open(path("clip.mp4"), nullptr), 0);
    Decoder sound;
    ASSERT_EQ(sound.Open(again, a, 0), 0);
    EXPECT_FALSE(sound.Video());
    EXPECT_EQ(sound.AudioFormat().sampleRate, 44100);
    const Decoded blocks = decode(again, sound);
    ASSERT_GT(blocks.pts.size(), 80u);
    const AVRational atb = sound.Stream()->time_base;
    int64_t total = 0;
    for (size_t i = 1; i < blocks.pts.size(); ++i)
        EXPECT_EQ(blocks.pts[i], blocks.pts[i - 1] + av_rescale_q(blocks.samples[i - 1], {1, 44100}, atb))
            << "block " << i;
    for (int n : blocks.samples)
        total += n;
    EXPECT_NEAR(total / 44100.0, 2.0, 0.05);
}

TEST_F(DecoderTest, FramesWithoutTimesContinueFromTheOneBefore) {
    Demuxer in;
    ASSERT_EQ(in.Open(path("raw.h264"), nullptr), 0);
    Decoder video;
    ASSERT_EQ(video.Open(in, in.MainStream(AVMEDIA_TYPE_VIDEO), 0), 0);
    const Decoded frames = decode(in, video);
    ASSERT_EQ(frames.pts.size(), 25u);
    const AVRational tb = video.Stream()->time_base;
    for (size_t i = 0; i < frames.pts.size(); ++i)
        EXPECT_NEAR(av::Seconds(frames.pts[i], tb), i / 25.0, 0.001) << "frame " << i;
}

TEST_F(DecoderTest, SeekingLandsOnTheKeyFrameBeforeThePosition) {
    const struct {
        double position, keyFrame;
    } cases[] = {{1.0, 0.8}, {0.8, 0.8}, {0.5, 0.4}, {0.1, 0.0}, {1.99, 1.6}};
    Demuxer in;
    ASSERT_EQ(in.Open(path("clip.mp4"), nullptr), 0);
    Decoder video;
    ASSERT_EQ(video.Open(in, in.MainStream(AVMEDIA_TYPE_VIDEO), 0), 0);
    // Out of order, and after reading part of the file, as a player's slider moves.
    decode(in, video, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_GE(in.SeekBefore(c.position), 0);
        video.Flush();
        const Decoded first = decode(in, video, 1);
        ASSERT_EQ(first.pts.size(), 1u);
        EXPECT_NEAR(av::Seconds(first.pts[0], video.Stream()->time_base), c.keyFrame, 0.001);
        EXPECT_TRUE(first.key[0]);
    }
}

TEST_F(DecoderTest, WhatCannotBeReadIsAnErrorNumber) {
    Demuxer in;
    EXPECT_LT(in.Open(path("missing.mp4"), nullptr), 0);
    EXPECT_FALSE(in.IsOpen());
    Decoder dec;
    EXPECT_LT(dec.Open(in, 0, 0), 0);
    ASSERT_EQ(in.Open(path("clip.mp4"), nullptr), 0);
    EXPECT_LT(dec.Open(in, 7, 0), 0); // no such stream
}

} // namespace
