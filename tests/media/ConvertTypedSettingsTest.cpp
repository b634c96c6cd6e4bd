// Conversions with settings built in code, as the tools that make fixed outputs build them
// (the CD burner's WAV tracks, an MPEG-2 program stream, a capture to AVI, the joiner's bridge
// lines): no scenario list takes part.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"
#include "media/join/JoinList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::media;
using namespace rb::test;

namespace {

// Shares one temporary directory and one source clip, av.mp4, across every test of the suite; each
// test builds ConvertSettings aimed at that clip and writes its outputs into the same directory,
// where the Leftovers checks look.
class ConvertTypedSettings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Made once before the suite's first test; an ASSERT_TRUE inside this static function only
        // returns from it, so a failed MakeMedia leaves the tests to run against a missing av.mp4.
        s_dir = new QTemporaryDir;
        // Mono sound at 48 kHz beside a 16:9 picture at 30 fps.
        ASSERT_TRUE(MakeMedia(path("av.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=2", "-f", "lavfi",
                               "-i", "sine=sample_rate=48000:duration=2", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the directory together with every output the tests
        // left in it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }
    // Only the two paths are set and everything else keeps ConvertSettings' defaults, so a case
    // that sets nothing more, such as noContainer, reaches the unknown-format error.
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
    // The container's first field is the muxer's name and the second the name that error texts
    // quote after "Format:", as the unknownMuxer case shows; the third is set only for WAV in
    // these tests.
    cd.container = {"wav", "WAV", true};
    cd.video.action = StreamAction::Drop;
    cd.audio.encoders = {"pcm_s16le"};
    // The source is mono at 48 kHz, so these three force a resample and an upmix; the case below
    // expects exactly pcm_s16le, s16, 44100 and 2.
    cd.audio.sampleRate = 44100;
    cd.audio.channels = 2;
    cd.audio.sampleFormat = SampleFormat::S16;

    // An MPEG-2 program stream of one frame size, rate and sound.
    ConvertSettings program = settings("program.mpeg");
    program.container = {"mpeg", "MPEG", false};
    program.video.encoders = {"mpeg2video"};
    // The 320x180 16:9 source is scaled to 720x576 and marked 4:3 by displayAspect, which ffprobe
    // must then report as 4:3.
    program.video.width = 720;
    program.video.height = 576;
    program.video.displayAspect = {4, 3};
    program.video.frameRate = {25, 1};
    program.video.bitrate = 3000000;
    program.video.maxRate = program.video.bufferSize = 6000000;
    program.audio.encoders = {"mp2"};
    program.audio.bitrate = 192000;
    program.audio.sampleRate = 48000;
    program.audio.channels = 2;

    // A capture kept as XviD in AVI with unsigned 8-bit sound, titled.
    ConvertSettings capture = settings("capture.avi");
    capture.container = {"avi", "AVI", false};
    capture.video.encoders = {"mpeg4"};
    capture.video.fourcc = "XVID";
    capture.video.frameRate = RatioOf(15);
    // No channel count is set here, and the case expects the source's single channel to come
    // through unchanged.
    capture.audio.encoders = {"pcm_u8"};
    capture.audio.sampleRate = 22050;
    capture.tags.title = "Capture";

    // The cases hold references to the three settings above, which live to the end of the test; an
    // empty video string means no video stream is expected.
    const struct {
        const ConvertSettings& settings;
        const char* file;
        const char* video; // codec, size, aspect, rate
        const char* audio; // codec, sample format, rate, channels
    } cases[] = {
        {cd, "track01.wav", "", "pcm_s16le\ns16\n44100\n2"},
        {program, "program.mpeg", "mpeg2video\n720\n576\n4:3\n25/1", "mp2\ns16p\n48000\n2"},
        {capture, "capture.avi", "mpeg4\n320\n180\n16:9\n15/1", "pcm_u8\nu8\n22050\n1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome o = Convert(c.settings);
        ASSERT_TRUE(o.produced) << o.describe();
        // The resampling, upmixing and rescaling above must all pass without a warning in the
        // outcome.
        EXPECT_FALSE(o.warned()) << o.describe();
        EXPECT_EQ(
            ProbeText(path(c.file), "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio", "v"),
            c.video);
        EXPECT_EQ(ProbeText(path(c.file), "stream=codec_name,sample_rate,channels,sample_fmt", "a"), c.audio);
        // Each output keeps the source's two seconds within 0.15 s, whatever its frame rate or
        // sample rate.
        EXPECT_NEAR(ProbeDuration(path(c.file)), 2.0, 0.15);
    }
    EXPECT_EQ(ProbeText(path("capture.avi"), "stream=codec_tag_string", "v"), "XVID");
    EXPECT_EQ(ProbeText(path("capture.avi"), "format_tags=title"), "Capture");
}

// The joiner's bridge: no conversion, one line naming the source by its absolute path, with its
// range, once the source is known to open.
TEST_F(ConvertTypedSettings, ABridgeIsOneLineNamingItsSource) {
    ConvertSettings bridge = settings("1-av.mp4.mpeg");
    bridge.bridge = true;
    // The source is given relative to the current directory, so the check of entries[0].path below
    // shows that the written line holds the absolute path instead.
    bridge.sourceFile = QDir::current().relativeFilePath(path("av.mp4")).toStdString();
    bridge.startSeconds = 0.5;
    bridge.lengthSeconds = 1.25;
    bridge.joinAsOne = true;
    const Outcome o = Convert(bridge);
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_TRUE(o.errors.empty()) << o.describe();
    std::vector<JoinEntry> entries;
    std::string why;
    // The bridge's output is read back as a join list; exactly one entry carrying the range and
    // the joinAsOne flag set above is expected.
    ASSERT_TRUE(ReadJoinList(bridge.destinationFile, &entries, &why)) << why;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, QFileInfo(path("av.mp4")).absoluteFilePath().toStdString());
    EXPECT_EQ(entries[0].startSeconds, 0.5);
    EXPECT_EQ(entries[0].lengthSeconds, 1.25);
    EXPECT_TRUE(entries[0].asOne);

    // A source that cannot be read: no line at all.
    QFile garbage(path("garbage.avi"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Filler bytes that the bridge cannot open as media: a source that exists but is unreadable,
    // beside missing.avi, which does not exist.
    garbage.write(QByteArray(4096, '\x5a'));
    garbage.close();
    for (const char* source : {"missing.avi", "garbage.avi"}) {
        SCOPED_TRACE(source);
        ConvertSettings unreadable = settings(QString(source) + ".mpeg");
        unreadable.bridge = true;
        unreadable.sourceFile = path(source).toStdString();
        const Outcome failed = Convert(unreadable);
        // The missing and the unreadable source alike end with exactly one done event, the
        // kSourceUnreadable failure and no destination file.
        EXPECT_EQ(failed.dones, 1);
        EXPECT_FALSE(failed.produced);
        EXPECT_EQ(failed.failure(), kSourceUnreadable) << failed.describe();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(unreadable.destinationFile)));
    }

    // A file at the bridge's name that is not to be replaced stays as it was.
    ConvertSettings kept = settings("taken.mpeg");
    kept.bridge = true;
    // The destination already exists and may not be replaced, so the job must report it through
    // destinationTaken and not as an error.
    kept.replaceExisting = false;
    QFile taken(path("taken.mpeg"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("theirs");
    taken.close();
    int told = 0, dones = 0;
    std::vector<int> codes;
    ConvertEvents ev;
    ev.error = [&](int code, const std::string&) { codes.push_back(code); };
    ev.destinationTaken = [&] { ++told; };
    ev.done = [&](bool produced) {
        ++dones;
        EXPECT_FALSE(produced);
    };
    const std::atomic<bool> abort{false};
    // The job runs on these callbacks directly so that destinationTaken, the done count and every
    // error code can be counted; the abort flag is never set.
    ConvertJob::RunHere(kept, ev, abort);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(dones, 1);
    EXPECT_TRUE(codes.empty());
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "theirs");
    // Checked once, after all three kinds of bridge run have used the shared directory.
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(ConvertTypedSettings, SettingsThatCannotBeUsedAreAClearError) {
    ConvertSettings unknownMuxer = settings("x.out");
    unknownMuxer.container = {"no-such-muxer", "Nothing - No Such Format", false};
    unknownMuxer.audio.encoders = {"aac"};
    ConvertSettings noContainer = settings("y.out");
    ConvertSettings flagged = settings("z.out");
    flagged.container = {"wav", "WAV", true};
    // The invalidReason text comes back word for word as the kBadSettings error text, even though
    // a usable WAV container is set.
    flagged.invalidReason = "The settings came from a damaged list.";
    ConvertSettings noEncoder = settings("w.avi");
    noEncoder.container = {"avi", "AVI", false};
    noEncoder.video.encoders = {"no-such-encoder"};
    noEncoder.video.codecName = "Imaginary";
    // Each case names the error code that must be the failure and the exact text stored under it;
    // a text of two lines joins them with \r\n.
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
        // A refused setting must not create the destination file at all.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(c.settings.destinationFile)));
    }
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

} // namespace
