// Conversions with settings built in code, as the tools that make fixed outputs build them
// (the CD burner's WAV tracks, the joiner's MPEG bridge, a capture to AVI): no scenario list
// takes part.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::media;
using namespace rb::test;

namespace {

class ConvertTypedSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // Mono sound at 48 kHz beside a 16:9 picture at 30 fps.
        ASSERT_TRUE(MakeMedia(path("av.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=2", "-f", "lavfi",
                               "-i", "sine=sample_rate=48000:duration=2", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }
    static ConvertSettings settings(const QString& destination) {
        ConvertSettings s;
        s.sourceFile = path("av.mp4").toStdString();
        s.destinationFile = path(destination).toStdString();
        return s;
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ConvertTypedSettings::s_dir = nullptr;

TEST_F(ConvertTypedSettings, FixedOutputsBuiltInCode) {
    // An audio CD's track: 16-bit stereo at 44.1 kHz, whatever the source has.
    ConvertSettings cd = settings("track01.wav");
    cd.container = {"wav", "WAV", true};
    cd.video.action = StreamAction::Drop;
    cd.audio.encoders = {"pcm_s16le"};
    cd.audio.sampleRate = 44100;
    cd.audio.channels = 2;
    cd.audio.sampleFormat = SampleFormat::S16;

    // The joiner's bridge: an MPEG-2 program stream of one frame size, rate and sound.
    ConvertSettings bridge = settings("bridge.mpeg");
    bridge.container = {"mpeg", "MPEG", false};
    bridge.video.encoders = {"mpeg2video"};
    bridge.video.width = 720;
    bridge.video.height = 576;
    bridge.video.displayAspect = {4, 3};
    bridge.video.frameRate = {25, 1};
    bridge.video.bitrate = 3000000;
    bridge.video.maxRate = bridge.video.bufferSize = 6000000;
    bridge.audio.encoders = {"mp2"};
    bridge.audio.bitrate = 192000;
    bridge.audio.sampleRate = 48000;
    bridge.audio.channels = 2;

    // A capture kept as XviD in AVI with unsigned 8-bit sound, titled.
    ConvertSettings capture = settings("capture.avi");
    capture.container = {"avi", "AVI", false};
    capture.video.encoders = {"mpeg4"};
    capture.video.fourcc = "XVID";
    capture.video.frameRate = RatioOf(15);
    capture.audio.encoders = {"pcm_u8"};
    capture.audio.sampleRate = 22050;
    capture.tags.title = "Capture";

    const struct {
        const ConvertSettings& settings;
        const char* file;
        const char* video; // codec, size, aspect, rate
        const char* audio; // codec, sample format, rate, channels
    } cases[] = {
        {cd, "track01.wav", "", "pcm_s16le\ns16\n44100\n2"},
        {bridge, "bridge.mpeg", "mpeg2video\n720\n576\n4:3\n25/1", "mp2\ns16p\n48000\n2"},
        {capture, "capture.avi", "mpeg4\n320\n180\n16:9\n15/1", "pcm_u8\nu8\n22050\n1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = Convert(c.settings);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_FALSE(o.warned()) << o.describe();
        EXPECT_EQ(
            ProbeText(path(c.file), "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio", "v"),
            c.video);
        EXPECT_EQ(ProbeText(path(c.file), "stream=codec_name,sample_rate,channels,sample_fmt", "a"), c.audio);
        EXPECT_NEAR(ProbeDuration(path(c.file)), 2.0, 0.15);
    }
    EXPECT_EQ(ProbeText(path("capture.avi"), "stream=codec_tag_string", "v"), "XVID");
    EXPECT_EQ(ProbeText(path("capture.avi"), "format_tags=title"), "Capture");
}

TEST_F(ConvertTypedSettings, SettingsThatCannotBeUsedAreAClearError) {
    ConvertSettings unknownMuxer = settings("x.out");
    unknownMuxer.container = {"no-such-muxer", "Nothing - No Such Format", false};
    unknownMuxer.audio.encoders = {"aac"};
    ConvertSettings noContainer = settings("y.out");
    ConvertSettings flagged = settings("z.out");
    flagged.container = {"wav", "WAV", true};
    flagged.invalidReason = "The settings came from a damaged list.";
    ConvertSettings noEncoder = settings("w.avi");
    noEncoder.container = {"avi", "AVI", false};
    noEncoder.video.encoders = {"no-such-encoder"};
    noEncoder.video.codecName = "Imaginary";
    const struct {
        const ConvertSettings& settings;
        int code;
        const char* text;
    } cases[] = {
        {unknownMuxer, kCodecUnavailable,
         "This build cannot write the format.\r\nFormat: Nothing - No Such Format"},
        {noContainer, kBadSettings, "The destination format is not known."},
        {flagged, kBadSettings, "The settings came from a damaged list."},
        {noEncoder, kCodecUnavailable,
         "The video codec \"Imaginary\" has no encoder in this build.\r\nEncoder: no-such-encoder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome o = Convert(c.settings);
        EXPECT_EQ(o.dones, 1);
        EXPECT_FALSE(o.produced);
        EXPECT_EQ(o.failure(), c.code) << o.describe();
        EXPECT_EQ(o.text(c.code), c.text);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(c.settings.destinationFile)));
    }
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

} // namespace
