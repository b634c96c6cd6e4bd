// Probing: the readable texts of the information panel, and refusal of what cannot be read.
#include "media/probe/MediaProbe.h"
#include "MediaTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

using namespace rb;
using namespace rb::test;

namespace {

// Turns the QString into the local 8-bit bytes of the file name, for the std::string API of the
// probe.
std::string local(const QString& p) {
    return QFile::encodeName(p).toStdString();
}

// Each case is made by ffmpeg in a temporary folder and then probed. An empty expected text, with
// 0 channels, means that stream is absent. The lavfi sine source is mono unless "-ac 2" asks for
// two channels.
TEST(MediaProbe, VideoAndAudioTexts) {
    QTemporaryDir dir;
    const struct {
        const char* file;
        QStringList args;
        const char* videoCodec;
        const char* resolution;
        const char* fps;
        const char* audioCodec;
        const char* sample;
        int channels;
    } cases[] = {
        {"h264.mp4",
         {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
          "sine=sample_rate=44100:duration=2", "-pix_fmt", "yuv420p"},
         "H.264",
         "320x240",
         "25 fps",
         "AAC",
         "44100 Hz",
         1},
        {"ntsc.avi",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001:duration=2", "-f", "lavfi", "-i",
          "sine=sample_rate=22050:duration=2", "-ac", "2", "-c:v", "mpeg4", "-c:a", "libmp3lame"},
         "MPEG-4 part 2",
         "160x120",
         "29.97 fps",
         "MP3",
         "22050 Hz",
         2},
        {"sound.mp3",
         {"-f", "lavfi", "-i", "sine=duration=2", "-b:a", "128k"},
         "",
         "",
         "",
         "MP3",
         "44100 Hz",
         1},
        {"picture.mpeg",
         {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25:duration=2", "-c:v", "mpeg2video", "-b:v",
          "1500k"},
         "MPEG-2",
         "176x144",
         "25 fps",
         "",
         "",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = dir.filePath(c.file);
        ASSERT_TRUE(MakeMedia(file, c.args));
        const media::ProbeResult r = media::ProbeMedia(local(file));
        ASSERT_TRUE(r.ok) << r.errorText;
        EXPECT_NEAR(r.durationSeconds, 2.0, 0.1);
        EXPECT_EQ(r.videoCodec, c.videoCodec);
        EXPECT_EQ(r.videoResolution, c.resolution);
        EXPECT_EQ(r.videoFps, c.fps);
        EXPECT_EQ(r.audioCodec, c.audioCodec);
        EXPECT_EQ(r.audioSample, c.sample);
        EXPECT_EQ(r.audioChannels, c.channels);
        // Bitrates read "<number> kbps", empty for a stream that is not there.
        const auto isKbps = [](const std::string& s) {
            // More than five characters means a number stands before " kbps", and its first
            // character must be a digit.
            return s.size() > 5 && s.substr(s.size() - 5) == " kbps" && std::isdigit(uchar(s[0]));
        };
        // A non-empty expected codec text means the stream exists, so its bitrate must read as
        // kbps. Otherwise the bitrate must not.
        EXPECT_EQ(isKbps(r.videoBitrate), *c.videoCodec != 0) << r.videoBitrate;
        EXPECT_EQ(isKbps(r.audioBitrate), *c.audioCodec != 0) << r.audioBitrate;
    }
    // The MP3 made with "-b:a 128k" reads back as exactly this text.
    EXPECT_EQ(media::ProbeMedia(local(dir.filePath("sound.mp3"))).audioBitrate, "128 kbps");
}

TEST(MediaProbe, ShapeAsShown) {
    // Width over height as players show the picture: its pixels' shape, and a quarter turn
    // of its display matrix, taken into account.
    QTemporaryDir dir;
    // 160x90 gives 16/9. Setting the pixel shape to 2 doubles it to 32/9. A 90-degree turn swaps
    // it to 9/16. Sound alone gives 0.
    const QStringList wide = {"-f",       "lavfi",  "-i", "testsrc=size=160x90:rate=25:duration=0.4",
                              "-pix_fmt", "yuv420p"};
    ASSERT_TRUE(MakeMedia(dir.filePath("wide.mp4"), wide));
    ASSERT_TRUE(MakeMedia(dir.filePath("wide-pixels.mp4"), wide + QStringList{"-vf", "setsar=2"}));
    // The stream is copied as it is, and only the rotation is added to its metadata.
    ASSERT_TRUE(MakeMedia(dir.filePath("turned.mp4"),
                          {"-i", dir.filePath("wide.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90"}));
    ASSERT_TRUE(MakeMedia(dir.filePath("sound.mp3"), {"-f", "lavfi", "-i", "sine=duration=0.4"}));
    const struct {
        const char* file;
        double shape;
    } cases[] = {
        {"wide.mp4", 16.0 / 9}, {"wide-pixels.mp4", 32.0 / 9}, {"turned.mp4", 9.0 / 16}, {"sound.mp3", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const media::ProbeResult r = media::ProbeMedia(local(dir.filePath(c.file)));
        ASSERT_TRUE(r.ok) << r.errorText;
        EXPECT_NEAR(r.displayShape, c.shape, 0.01);
    }
}

TEST(MediaProbe, RefusesWhatCannotBeDecoded) {
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A fixed seed makes the same noise on every run, so a failure can be reproduced.
    std::mt19937 gen(11);
    QByteArray noise(100000, 0);
    for (char& c : noise)
        c = char(gen() & 0xff);
    write("zero.mp4", {});
    write("noise.mp3", noise);
    write("noise.avi", noise);
    write("noise.wav", noise);
    // An empty file, noise under three extensions, and a name that does not exist must each fail
    // with a reason.
    for (const char* name : {"zero.mp4", "noise.mp3", "noise.avi", "noise.wav", "missing.mp4"}) {
        const media::ProbeResult r = media::ProbeMedia(local(dir.filePath(name)));
        EXPECT_FALSE(r.ok) << name;
        EXPECT_FALSE(r.errorText.empty()) << name;
    }
}

// Names found in the table get their fixed text. Others fall back to libavcodec's long name up to
// its first alternative. A name libavcodec does not know comes back unchanged.
TEST(MediaProbe, ReadableCodecNames) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"mpeg4", "MPEG-4 part 2"},
                 {"h264", "H.264"},
                 {"mp3", "MP3"},
                 {"wmv2", "Windows Media Video v2"},
                 {"pcm_s16le", "PCM signed 16-bit LE"},
                 {"flac", "FLAC"},
                 // Not in the table: libavcodec's long name up to its first alternative.
                 {"prores", "Apple ProRes"},
                 {"no-such-codec", "no-such-codec"}};
    for (const auto& c : cases)
        EXPECT_EQ(media::ReadableCodecName(c.name), c.text);
}

} // namespace
