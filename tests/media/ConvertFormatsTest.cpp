// Every destination format with its default codecs, every codec item in a container that
// holds it, "Empty" and "Same": each result read back with ffprobe.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

class ConvertFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // 1 s of 160x120 H.264 at 25 fps with mono AAC at 44.1 kHz.
        ASSERT_TRUE(
            MakeMedia(s_dir->filePath("av.mp4"),
                      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=44100:duration=1", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString src() { return s_dir->filePath("av.mp4"); }
    static QString out(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ConvertFormats::s_dir = nullptr;

TEST_F(ConvertFormats, EveryFormatWithItsDefaults) {
    const struct {
        int format;
        const char* file;
        const char* container; // part of ffprobe's format_name
        const char* video;
        const char* audio;
    } cases[] = {
        {1, "f.avi", "avi", "mpeg4", "mp3"},      {2, "f.mpeg", "mpeg", "mpeg2video", "mp2"},
        {3, "f.wmv", "asf", "wmv2", "wmav2"},     {4, "f.mov", "mov", "h264", "aac"},
        {5, "f.flv", "flv", "h264", "aac"},       {6, "f.swf", "swf", "flv1", "mp3"},
        {7, "f.mp4", "mp4", "h264", "aac"},       {8, "f.asf", "asf", "wmv2", "wmav2"},
        {9, "f.3gp", "3gp", "h264", "aac"},       {10, "f.3gp2", "3g2", "h264", "aac"},
        {11, "f.ogm", "ogg", "theora", "vorbis"}, {12, "f.mp3", "mp3", "", "mp3"},
        {13, "f.wav", "wav", "", "pcm_s16le"},    {14, "f.ogg", "ogg", "", "vorbis"},
        {15, "f.aac", "aac", "", "aac"},          {16, "f.ac3", "ac3", "", "ac3"},
        {17, "f.mp2", "mp3", "", "mp2"}, // ffprobe names the MPEG audio reader "mp3"
        {18, "f.wma", "asf", "", "wmav2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString dest = out(c.file);
        const Outcome o = Convert(Settings(src(), dest, c.format));
        EXPECT_EQ(o.dones, 1);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_FALSE(o.warned()) << o.describe();
        const Summary r = Summarize(dest);
        EXPECT_TRUE(r.format.contains(c.container)) << r.format.toStdString();
        EXPECT_EQ(r.video, c.video);
        EXPECT_EQ(r.audio, c.audio);
        if (c.format != 6) { // SWF keeps no duration
            EXPECT_NEAR(r.duration, 1.0, 0.15);
        }
        EXPECT_EQ(o.percents.empty() ? -1 : o.percents.back(), 100);
    }
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(ConvertFormats, EveryVideoCodecItem) {
    const struct {
        int codec;
        int format;
        const char* file;
        const char* expected; // ffprobe's codec name
        const char* tag;      // codec tag, or "" when not checked
        bool warns;
    } cases[] = {
        {4, 1, "divx.avi", "mpeg4", "DIVX", false},
        {5, 1, "xvid.avi", "mpeg4", "XVID", false},
        {6, 2, "mpeg1.mpeg", "mpeg1video", "", false},
        {7, 2, "mpeg2.mpeg", "mpeg2video", "", false},
        {8, 9, "h263.3gp", "h263", "", true}, // 160x120 is not an H.263 picture size
        {9, 1, "h263p.avi", "h263", "", false},
        {10, 4, "svq1.mov", "svq1", "", true}, // 4:1:0 pixels only
        {11, 5, "flv1.flv", "flv1", "", false},
        {12, 1, "simple.avi", "mpeg4", "", false},
        {13, 11, "theora.ogm", "theora", "", false},
        {15, 1, "msmpeg4v2.avi", "msmpeg4v2", "MP42", false},
        {16, 3, "wmv1.wmv", "wmv1", "", false},
        {17, 8, "wmv2.asf", "wmv2", "", false},
        {18, 1, "snow.avi", "snow", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(src(), out(c.file), c.format);
        s.videoCodec = c.codec;
        const Outcome o = Convert(s);
        EXPECT_EQ(o.dones, 1);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(o.failure(), 0) << o.describe();
        EXPECT_EQ(o.warned(), c.warns) << o.describe();
        EXPECT_EQ(Codecs(out(c.file), "v"), c.expected);
        if (*c.tag) {
            EXPECT_EQ(ProbeText(out(c.file), "stream=codec_tag_string", "v"), c.tag);
        }
    }
    // The simple profile is written as such, and H.263 went to its nearest picture size.
    EXPECT_EQ(ProbeText(out("simple.avi"), "stream=profile", "v"), "Simple Profile");
    EXPECT_EQ(ProbeText(out("h263.3gp"), "stream=width,height", "v"), "176\n144");
}

TEST_F(ConvertFormats, VideoCodecWithoutEncoderIsAClearError) {
    auto s = Settings(src(), out("msmpeg4v1.avi"), 1);
    s.videoCodec = 14; // Microsoft MPEG-4 v1: decoder only
    const Outcome o = Convert(s);
    EXPECT_EQ(o.dones, 1);
    EXPECT_FALSE(o.produced);
    EXPECT_EQ(o.failure(), media::kCodecUnavailable);
    EXPECT_FALSE(QFile::exists(out("msmpeg4v1.avi")));
}

TEST_F(ConvertFormats, CodecTheContainerCannotHoldIsAClearError) {
    auto s = Settings(src(), out("wmv-in-mp4.mp4"), 7);
    s.videoCodec = 16; // Windows Media Video v1 in MP4
    const Outcome o = Convert(s);
    EXPECT_EQ(o.dones, 1);
    EXPECT_EQ(o.failure(), media::kCodecUnavailable);
    EXPECT_FALSE(QFile::exists(out("wmv-in-mp4.mp4")));
}

TEST_F(ConvertFormats, EveryAudioCodecItem) {
    const struct {
        int codec;
        int format;
        const char* file;
        const char* expected;
        bool warns;
    } cases[] = {
        {4, 13, "alaw.wav", "pcm_alaw", false},
        {5, 13, "mulaw.wav", "pcm_mulaw", false},
        {6, 16, "dolby.ac3", "ac3", true}, // asked for 22.05 kHz, which AC3 does not have
        {7, 2, "mp2.mpeg", "mp2", false},
        {8, 1, "lame.avi", "mp3", false},
        {9, 7, "aac.mp4", "aac", false},
        {10, 18, "wma1.wma", "wmav1", false},
        {11, 8, "wma2.asf", "wmav2", false},
        {12, 14, "vorbis.ogg", "vorbis", false},
        {13, 4, "s8.mov", "pcm_s8", false},
        {14, 4, "s16be.mov", "pcm_s16be", false},
        {15, 13, "s16le.wav", "pcm_s16le", false},
        {16, 13, "u8.wav", "pcm_u8", false},
        // No destination format holds unsigned 16-bit samples: the signed ones of the same
        // byte order are written, with a warning.
        {17, 4, "u16be.mov", "pcm_s16be", true},
        {18, 13, "u16le.wav", "pcm_s16le", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(src(), out(c.file), c.format);
        s.audioCodec = c.codec;
        if (c.codec == 6) s.audioSampleRate = 22; // AC3 takes 32, 44.1 and 48 kHz only
        const Outcome o = Convert(s);
        EXPECT_EQ(o.dones, 1);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(o.failure(), 0) << o.describe();
        EXPECT_EQ(o.warned(), c.warns) << o.describe();
        EXPECT_EQ(Codecs(out(c.file), "a"), c.expected);
    }
    EXPECT_EQ(ProbeText(out("dolby.ac3"), "stream=sample_rate", "a"), "32000");
}

TEST_F(ConvertFormats, EmptyDropsThatKindOfStream) {
    auto noVideo = Settings(src(), out("novideo.mp4"), 7);
    noVideo.videoCodec = 2;
    Outcome o = Convert(noVideo);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(Codecs(out("novideo.mp4"), "v"), "");
    EXPECT_EQ(Codecs(out("novideo.mp4"), "a"), "aac");

    auto noAudio = Settings(src(), out("noaudio.avi"), 1);
    noAudio.audioCodec = 2;
    o = Convert(noAudio);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(Codecs(out("noaudio.avi"), "v"), "mpeg4");
    EXPECT_EQ(Codecs(out("noaudio.avi"), "a"), "");

    auto nothing = Settings(src(), out("nothing.avi"), 1);
    nothing.videoCodec = nothing.audioCodec = 2;
    o = Convert(nothing);
    EXPECT_EQ(o.dones, 1);
    EXPECT_EQ(o.failure(), media::kNothingToConvert);
    EXPECT_FALSE(QFile::exists(out("nothing.avi")));
}

TEST_F(ConvertFormats, SameCopiesWhereTheContainerHoldsTheCodec) {
    // H.264 and AAC into MP4 and AVI: copied, so a picture setting does not apply (warned).
    auto s = Settings(src(), out("same.mp4"), 7);
    s.videoCodec = 3;
    s.audioCodec = 3;
    s.videoResolution = 16; // 640x480
    Outcome o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_TRUE(o.warned());
    EXPECT_EQ(Codecs(out("same.mp4"), "v"), "h264");
    EXPECT_EQ(Codecs(out("same.mp4"), "a"), "aac");
    EXPECT_EQ(ProbeText(out("same.mp4"), "stream=width,height", "v"), "160\n120");
    EXPECT_EQ(ProbeText(out("same.mp4"), "stream=bit_rate", "a"), ProbeText(src(), "stream=bit_rate", "a"));

    s = Settings(src(), out("same.avi"), 1);
    s.videoCodec = 3;
    s.audioCodec = 3;
    o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(Codecs(out("same.avi"), "v"), "h264");
    // Start codes were put back for AVI players: the copy decodes from the first frame.
    QString errors;
    RunProgram("ffmpeg", {"-v", "error", "-i", out("same.avi"), "-f", "null", "-"}, nullptr, &errors);
    EXPECT_FALSE(errors.contains("Invalid NAL")) << errors.toStdString();

    // OGM holds neither: both are converted with the format's defaults, with a warning.
    s = Settings(src(), out("same.ogm"), 11);
    s.videoCodec = 3;
    s.audioCodec = 3;
    o = Convert(s);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_TRUE(o.warned());
    EXPECT_EQ(o.failure(), 0);
    EXPECT_EQ(Codecs(out("same.ogm"), "v"), "theora");
    EXPECT_EQ(Codecs(out("same.ogm"), "a"), "vorbis");
}

TEST_F(ConvertFormats, DvdProgramStreamsDecodeWithoutTimestampErrors) {
    // Twelve seconds of sound: the muxer cuts some AC-3 frame headers at a packet border.
    ASSERT_TRUE(MakeMedia(out("twelve.mp4"),
                          {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=12", "-f", "lavfi",
                           "-i", "sine=duration=12", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
    const struct {
        const char* file;
        int audioCodec, videoBitrate, maxRate;
        const char* audio;
    } cases[] = {
        {"dvd.mpeg", 6, 1200, 2400, "ac3"},    // the DVD scenario: AC-3 at 192 kbps
        {"bridge.mpeg", 7, 3000, 6000, "mp2"}, // the Joining Bridge scenario: MP2 at 192 kbps
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto s = Settings(out("twelve.mp4"), out(c.file), 2);
        s.videoCodec = 7; // MPEG-2
        s.videoResolution = 17;
        s.videoAspect = 4;
        s.fpsPreset = 7;
        s.videoBitrate = c.videoBitrate;
        s.videoMaxRate = s.videoBufferSize = c.maxRate;
        s.audioCodec = c.audioCodec;
        s.audioBitrate = 192;
        s.audioSampleRate = 48000;
        s.audioChannels = 2;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(Codecs(out(c.file), "a"), c.audio);
        const QStringList dts = ProbeText(out(c.file), "packet=dts", "a").split('\n', Qt::SkipEmptyParts);
        EXPECT_GT(dts.size(), 300);
        for (int i = 1; i < dts.size(); ++i)
            ASSERT_GT(dts[i].toLongLong(), dts[i - 1].toLongLong()) << "packet " << i;
        QString messages;
        RunProgram("ffmpeg", {"-v", "error", "-i", out(c.file), "-f", "null", "-"}, nullptr, &messages);
        EXPECT_EQ(messages, "");
    }
}

TEST_F(ConvertFormats, MobileFormatsDeclareWhatTheyHold) {
    // 3GP keeps the author in its 3GPP author box ("auth"), not in the performer's ("perf").
    auto s = Settings(src(), out("author.3gp"), 9);
    s.videoCodec = 8; // H.263
    s.videoResolution = 4;
    s.tagAuthor = "Zoë";
    ASSERT_TRUE(Convert(s).produced);
    QFile f(out("author.3gp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const int auth = bytes.indexOf("auth");
    ASSERT_GE(auth, 0);
    // A full box: version and flags, a language code, then the text.
    EXPECT_EQ(bytes.mid(auth + 10, 5), QByteArray("Zo\xc3\xab\0", 5));
    EXPECT_LT(bytes.indexOf("perf"), 0);

    // MPEG-4 part 2 declares the Simple Profile level its picture size, rate and bitrate need:
    // level 1 is for 176x144 at 64 kbit/s.
    const struct {
        const char* file;
        int resolution, fps, bitrate, maxRate;
        const char* level;
    } cases[] = {
        {"qcif.mp4", 4, 3, 64, -1, "1"},       // 176x144, 15 fps, 64 kbit/s
        {"cif.mp4", 12, 7, 384, -1, "3"},      // 352x288, 25 fps, 384 kbit/s
        {"phones.mp4", 14, 8, 600, 1200, "4"}, // the MP4 Phones scenario: 480x272, 25 fps, 1200 at most
        {"d1.mp4", 17, 7, 3000, -1, "5"},      // 704x576, 25 fps, 3000 kbit/s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto m = Settings(src(), out(c.file), 7);
        m.videoCodec = 12; // MPEG-4 Simple Profile
        m.videoResolution = c.resolution;
        m.fpsPreset = c.fps;
        m.videoBitrate = c.bitrate;
        m.videoMaxRate = m.videoBufferSize = c.maxRate;
        const Outcome o = Convert(m);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(ProbeText(out(c.file), "stream=profile,level", "v"), QString("Simple Profile\n") + c.level);
    }
}

} // namespace
