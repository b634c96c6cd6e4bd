// The conversion settings as the results show them: picture size, frame rate, aspect,
// sound, range, size limit and tags.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

class ConvertSettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(MakeMedia(path("av.mp4"), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                               "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1",
                                               "-ac", "2", "-pix_fmt", "yuv420p"}));
        // Four seconds with a single key frame at the start: a cut that only found key frames
        // would start at 0.
        ASSERT_TRUE(MakeMedia(path("long.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi",
                               "-i", "sine=duration=4", "-pix_fmt", "yuv420p", "-g", "250"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }
    static QString src() { return path("av.mp4"); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ConvertSettingsTest::s_dir = nullptr;

// The luma of the first frame, one byte a pixel.
QByteArray firstFrameLuma(const QString& file, const QString& raw) {
    RunProgram("ffmpeg", {"-v", "error", "-y", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                          "gray", raw});
    QFile f(raw);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double meanOfRows(const QByteArray& luma, int width, int first, int count) {
    double sum = 0;
    for (int y = first; y < first + count; ++y)
        for (int x = 0; x < width; ++x)
            sum += static_cast<unsigned char>(luma[y * width + x]);
    return sum / (double(width) * count);
}

TEST_F(ConvertSettingsTest, ResolutionKinds) {
    const struct {
        int resolution;
        const char* file;
        const char* size;
        const char* dar;
    } cases[] = {
        {16, "plain.avi", "640\n480", "4:3"},      // a size: scaled, square pixels
        {13, "letterbox.avi", "352\n288", "11:9"}, // letterbox 352x262 inside 352x288
        {2, "same.avi", "320\n240", "4:3"},        // the source's size
        {1, "default.avi", "320\n240", "4:3"},
        {20, "dvd.mp4", "720\n480", "16:9"}, // the wide DVD frame is shown 16:9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(src(), path(c.file), QString(c.file).endsWith(".mp4") ? 7 : 1);
        s.videoResolution = c.resolution;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_FALSE(o.warned()) << o.describe();
        EXPECT_EQ(ProbeText(path(c.file), "stream=width,height", "v"), c.size);
        EXPECT_EQ(ProbeText(path(c.file), "stream=display_aspect_ratio", "v"), c.dar);
    }
    // Black bars above and below the letterboxed picture, the picture between them.
    const QByteArray luma = firstFrameLuma(path("letterbox.avi"), path("letterbox.gray"));
    ASSERT_EQ(luma.size(), 352 * 288);
    EXPECT_LT(meanOfRows(luma, 352, 0, 10), 24);
    EXPECT_LT(meanOfRows(luma, 352, 278, 10), 24);
    EXPECT_GT(meanOfRows(luma, 352, 100, 80), 48);
}

TEST_F(ConvertSettingsTest, SizesTheEncoderCannotTakeAreAdjustedWithAWarning) {
    ASSERT_TRUE(MakeMedia(path("odd.mp4"), {"-f", "lavfi", "-i", "testsrc=size=161x121:rate=25:duration=0.4",
                                            "-pix_fmt", "yuv444p", "-c:v", "libx264"}));
    auto s = Settings(path("odd.mp4"), path("odd-out.avi"), 1);
    s.videoResolution = 2;
    const Outcome o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(o.failure(), 0);
    EXPECT_TRUE(o.warned());
    EXPECT_EQ(ProbeText(path("odd-out.avi"), "stream=width,height,pix_fmt", "v"), "160\n120\nyuv420p");
}

TEST_F(ConvertSettingsTest, FrameRateAndAspect) {
    auto s = Settings(src(), path("fps15.mp4"), 7);
    s.fpsPreset = 3; // 15 fps Mobile
    Outcome o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(ProbeText(path("fps15.mp4"), "stream=r_frame_rate", "v"), "15/1");

    s = Settings(src(), path("manual.avi"), 1);
    s.fpsPreset = 2; // Manual
    s.fpsValue = 12.5;
    o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(ProbeText(path("manual.avi"), "stream=r_frame_rate", "v"), "25/2");

    // MPEG-1 knows a fixed list of rates: 15 becomes the nearest, 23.976, with a warning.
    s = Settings(src(), path("fps15.mpeg"), 2);
    s.videoCodec = 6;
    s.fpsPreset = 3;
    o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_TRUE(o.warned());
    EXPECT_EQ(ProbeText(path("fps15.mpeg"), "stream=r_frame_rate", "v"), "24000/1001");

    s = Settings(src(), path("wide.mp4"), 7);
    s.videoAspect = 8; // 16:9
    o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(ProbeText(path("wide.mp4"), "stream=display_aspect_ratio", "v"), "16:9");
}

TEST_F(ConvertSettingsTest, QualityPresetsOrderTheSizes) {
    auto insane = Settings(src(), path("insane.avi"), 1);
    insane.qMin = 2;
    insane.qMax = 3;
    auto medium = Settings(src(), path("medium.avi"), 1);
    medium.qMin = 4;
    medium.qMax = 10;
    ASSERT_TRUE(Convert(insane).produced);
    ASSERT_TRUE(Convert(medium).produced);
    EXPECT_GT(QFileInfo(path("insane.avi")).size(), QFileInfo(path("medium.avi")).size());

    auto rate = Settings(src(), path("rate.avi"), 1);
    rate.audioCodec = 2;
    rate.videoBitrate = 100;
    rate.videoMaxRate = rate.videoBufferSize = 200;
    const Outcome o = Convert(rate);
    ASSERT_TRUE(o.produced) << o.describe();
    // A second of picture holds at most the maximum rate's bits plus what the buffer held at
    // the start (here the whole second, its last picture a key frame).
    EXPECT_LT(QFileInfo(path("rate.avi")).size(), (200 + 200) * 1000 / 8 + 16384);
}

TEST_F(ConvertSettingsTest, SoundSettings) {
    ASSERT_TRUE(
        MakeMedia(path("six.wav"), {"-f", "lavfi", "-i", "sine=sample_rate=96000:duration=0.5", "-ac", "6"}));
    const struct {
        QString source;
        int format;
        int codec;
        int rate;
        int channels;
        const char* file;
        const char* expected; // sample rate and channels
        bool warns;
    } cases[] = {
        {src(), 12, 1, 44, 0, "k44.mp3", "44100\n2", false}, // kilohertz: 44 names 44100
        {src(), 12, 1, 22050, 1, "mono.mp3", "22050\n1", false},
        {src(), 5, 8, 8, 0, "flash.flv", "11025\n2", true},          // MP3 in Flash: 44.1 kHz and halves
        {path("six.wav"), 12, 1, 0, 0, "six.mp3", "48000\n2", true}, // MP3 stops at 48 kHz, 2 channels
        {path("six.wav"), 13, 1, 0, 0, "six.wav", "96000\n6", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(c.source, path(c.file), c.format);
        s.audioCodec = c.codec;
        s.audioSampleRate = c.rate;
        s.audioChannels = c.channels;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(o.failure(), 0);
        EXPECT_EQ(o.warned(), c.warns) << o.describe();
        EXPECT_EQ(ProbeText(path(c.file), "stream=sample_rate,channels", "a"), c.expected);
    }
    // A bitrate the encoder does not have: the nearest it takes, with a warning.
    auto s = Settings(src(), path("mp2.mp2"), 17);
    s.audioBitrate = 528;
    const Outcome o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_TRUE(o.warned());
    EXPECT_EQ(ProbeText(path("mp2.mp2"), "stream=bit_rate", "a"), "384000");
}

TEST_F(ConvertSettingsTest, RangeCutsToTheSecond) {
    const struct {
        int format;
        int start, length;
        const char* file;
        double duration;
    } cases[] = {
        {7, 3, 0, "tail.mp4", 1.0}, // from 3 s to the end, though the only key frame is at 0
        {7, 1, 2, "middle.mp4", 2.0},    {1, 1, 2, "middle.avi", 2.0}, {12, 2, 1, "middle.mp3", 1.0},
        {13, 1, 9, "past-end.wav", 3.0}, // a length beyond the end stops at the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(path("long.mp4"), path(c.file), c.format);
        s.startSeconds = c.start;
        s.lengthSeconds = c.length;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_NEAR(ProbeDuration(path(c.file)), c.duration, 0.1);
        EXPECT_EQ(o.percents.back(), 100);
    }
    // The picture starts at the range: testsrc's frame at 3 s differs from the one at 0 s,
    // and the cut's first frame equals the source's frame at 3 s.
    const QByteArray cut = firstFrameLuma(path("tail.mp4"), path("tail.gray"));
    RunProgram("ffmpeg", {"-v", "error", "-y", "-ss", "3", "-i", path("long.mp4"), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "gray", path("at3.gray")});
    QFile at3(path("at3.gray"));
    ASSERT_TRUE(at3.open(QIODevice::ReadOnly));
    const QByteArray expected = at3.readAll();
    ASSERT_EQ(cut.size(), expected.size());
    int differing = 0;
    for (int i = 0; i < cut.size(); ++i)
        if (std::abs(int(uchar(cut[i])) - int(uchar(expected[i]))) > 24) ++differing;
    EXPECT_LT(differing, cut.size() / 50);

    auto s = Settings(path("long.mp4"), path("late.mp4"), 7);
    s.startSeconds = 5;
    const Outcome o = Convert(s);
    EXPECT_EQ(o.dones, 1);
    EXPECT_EQ(o.failure(), media::kBadSettings);
    EXPECT_FALSE(QFile::exists(path("late.mp4")));
}

TEST_F(ConvertSettingsTest, SizeLimitFitsTheWholeRange) {
    // Six seconds of busy picture that would come out at 2.5 MB without the limit.
    ASSERT_TRUE(
        MakeMedia(path("busy.avi"), {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6", "-f",
                                     "lavfi", "-i", "sine=duration=6", "-vf", "noise=alls=20:allf=t",
                                     "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "3"}));
    const struct {
        int format;
        int videoBitrate;
        const char* file;
    } cases[] = {
        {1, 3000, "out.avi"}, // a set bitrate that would not fit
        {7, -1, "out.mp4"},   // constant quality that would not fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(path("busy.avi"), path(c.file), c.format);
        s.videoBitrate = c.videoBitrate;
        s.sizeLimitMB = 1;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_LE(QFileInfo(path(c.file)).size(), 1048576);
        EXPECT_GT(QFileInfo(path(c.file)).size(), 1048576 / 2);
        EXPECT_NEAR(ProbeDuration(path(c.file)), 6.0, 0.2);
    }
}

TEST_F(ConvertSettingsTest, SizeLimitStopsWritingAtTheLimit) {
    // Uncompressed sound cannot be made smaller: the file stops at 1 MB and is still whole.
    ASSERT_TRUE(MakeMedia(path("ten.wav"), {"-f", "lavfi", "-i", "sine=duration=10", "-ac", "2"}));
    auto s = Settings(path("ten.wav"), path("cut.wav"), 13);
    s.sizeLimitMB = 1;
    const Outcome o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(o.failure(), 0);
    EXPECT_LE(QFileInfo(path("cut.wav")).size(), 1048576);
    const double seconds = ProbeDuration(path("cut.wav"));
    EXPECT_GT(seconds, 5.5); // 1 MB holds 5.9 s of 16-bit stereo at 44.1 kHz
    EXPECT_LT(seconds, 6.0);
    EXPECT_LT(o.percents.back(), 100);
}

TEST_F(ConvertSettingsTest, TagsReadBack) {
    const struct {
        int format;
        const char* file;
        const char* entries;
    } cases[] = {
        {7, "tags.mp4", "format_tags=title,artist,comment"},
        {4, "tags.mov", "format_tags=title,artist,comment"},
        {1, "tags.avi", "format_tags=title,artist,comment"},
        {3, "tags.wmv", "format_tags=title,artist,comment"},
        {12, "tags.mp3", "format_tags=title,artist,comment"},
        {13, "tags.wav", "format_tags=title,artist,comment"},
        {14, "tags.ogg", "stream_tags=title,artist,comment"},
        {5, "tags.flv", "format_tags=title,artist,comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(src(), path(c.file), c.format);
        s.tagTitle = "Holiday \"Trip\" – Tag";
        s.tagAuthor = "Zoë";
        s.tagComment = "made by a test";
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        const QString tags = ProbeText(path(c.file), c.entries);
        EXPECT_TRUE(tags.contains(QString::fromUtf8("Holiday \"Trip\" – Tag"))) << tags.toStdString();
        EXPECT_TRUE(tags.contains(QString::fromUtf8("Zoë"))) << tags.toStdString();
        EXPECT_TRUE(tags.contains("made by a test")) << tags.toStdString();
    }
    auto s = Settings(src(), path("untagged.mp4"), 7);
    s.tagTitle = "not written";
    s.tagFlag = false;
    ASSERT_TRUE(Convert(s).produced);
    EXPECT_FALSE(ProbeText(path("untagged.mp4"), "format_tags=title").contains("not written"));
}

TEST_F(ConvertSettingsTest, AudioOnlyAndVideoOnlySources) {
    ASSERT_TRUE(MakeMedia(path("sound.mp3"), {"-f", "lavfi", "-i", "sine=duration=1", "-ac", "2"}));
    ASSERT_TRUE(
        MakeMedia(path("picture.avi"), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1"}));
    const struct {
        QString source;
        int format;
        const char* file;
        const char* video;
        const char* audio;
    } cases[] = {
        {path("sound.mp3"), 1, "sound.avi", "", "mp3"},
        {path("sound.mp3"), 7, "sound.mp4", "", "aac"},
        {path("sound.mp3"), 13, "sound.wav", "", "pcm_s16le"},
        {path("picture.avi"), 7, "picture.mp4", "h264", ""},
        {path("picture.avi"), 3, "picture.wmv", "wmv2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = Convert(Settings(c.source, path(c.file), c.format));
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(Codecs(path(c.file), "v"), c.video);
        EXPECT_EQ(Codecs(path(c.file), "a"), c.audio);
    }
    // A picture has no sound for an audio format.
    const Outcome o = Convert(Settings(path("picture.avi"), path("picture.mp3"), 12));
    EXPECT_EQ(o.dones, 1);
    EXPECT_EQ(o.failure(), media::kNothingToConvert);
    EXPECT_FALSE(QFile::exists(path("picture.mp3")));
}

} // namespace
