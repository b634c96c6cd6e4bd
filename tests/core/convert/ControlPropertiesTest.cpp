// The conversion control's properties (list positions and the scenario's numbers) as the media
// layer's typed settings.
#include "core/convert/ControlProperties.h"
#include "core/scenarios/FormatTable.h"

#include <gtest/gtest.h>

using namespace rb;

namespace {

using media::StreamAction;

// Builds properties with fixed paths and the given format position, with every other field left at
// its default.
ControlProperties properties(int format) {
    ControlProperties p;
    p.sourceFile = "/in/clip.mp4";
    p.destinationFile = "/out/clip.out";
    p.outputFormat = format;
    return p;
}

TEST(ControlProperties, FormatsAndCodecsBecomeContainersAndEncoders) {
    const struct {
        int format, videoCodec, audioCodec;
        const char* muxer;
        bool audioOnly;
        StreamAction video;
        std::vector<std::string> videoEncoders;
        const char* videoName;
        StreamAction audio;
        std::vector<std::string> audioEncoders;
    } cases[] = {
        {7,
         1,
         1,
         "mp4",
         false,
         StreamAction::Encode,
         {"libx264", "mpeg4"},
         "",
         StreamAction::Encode,
         {"aac"}},
        {13, 1, 1, "wav", true, StreamAction::Encode, {}, "", StreamAction::Encode, {"pcm_s16le"}},
        {2,
         7,
         7,
         "mpeg",
         false,
         StreamAction::Encode,
         {"mpeg2video"},
         "MPEG-2 (DVD)",
         StreamAction::Encode,
         {"mp2"}},
        {1,
         2,
         3,
         "avi",
         false,
         StreamAction::Drop,
         {},
         "",
         StreamAction::Copy,
         {"libmp3lame", "libshine", "mp2"}},
        {11, 3, 2, "ogg", false, StreamAction::Copy, {"libtheora"}, "", StreamAction::Drop, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ControlProperties p = properties(c.format);
        p.videoCodec = c.videoCodec;
        p.audioCodec = c.audioCodec;
        const media::ConvertSettings s = ToMediaSettings(p);
        EXPECT_EQ(s.invalidReason, "");
        EXPECT_EQ(s.container.muxer, c.muxer);
        // The container name is the text of the format table's entry at that position.
        EXPECT_EQ(s.container.name, OutputFormatAt(c.format)->item);
        EXPECT_EQ(s.container.audioOnly, c.audioOnly);
        EXPECT_EQ(s.video.action, c.video);
        EXPECT_EQ(s.video.encoders, c.videoEncoders);
        // Only some codecs carry a display name; the others leave it empty.
        EXPECT_EQ(s.video.codecName, c.videoName);
        EXPECT_EQ(s.audio.action, c.audio);
        EXPECT_EQ(s.audio.encoders, c.audioEncoders);
        EXPECT_EQ(s.sourceFile, "/in/clip.mp4");
        EXPECT_EQ(s.destinationFile, "/out/clip.out");
    }
    // A named codec carries its tag and options.
    ControlProperties p = properties(1);
    // The fourcc and the encoder options come from the chosen codec's entry.
    p.videoCodec = 4; // DivX Codec
    EXPECT_EQ(ToMediaSettings(p).video.fourcc, "DIVX");
    p.videoCodec = 9; // H.263+ Profile 3
    EXPECT_EQ(ToMediaSettings(p).video.options, "flags=+aic+loop");
}

TEST(ControlProperties, PictureSettingsBecomeSizesShapesAndRates) {
    const struct {
        int resolution, aspect, fps;
        double fpsValue;
        int width, height, pictureWidth, pictureHeight;
        media::Ratio dar, rate;
    } cases[] = {
        {2, 1, 1, -1, 0, 0, 0, 0, {}, {}},                     // the source's size and rate
        {16, 1, 3, -1, 640, 480, 640, 480, {}, {15, 1}},       // square pixels, 15 fps
        {13, 1, 9, -1, 352, 288, 352, 262, {}, {30000, 1001}}, // letterbox, 29.97 fps
        {20, 1, 1, -1, 720, 480, 720, 480, {16, 9}, {}},       // the wide DVD frame
        {20, 4, 1, -1, 720, 480, 720, 480, {4, 3}, {}},        // the aspect list wins
        {1, 8, 2, 12.5, 0, 0, 0, 0, {16, 9}, {25, 2}},         // a shape for the source's size; manual rate
        {1, 1, 2, -1, 0, 0, 0, 0, {}, {}},                     // "Manual" without a rate
        {1, 1, 10, -1, 0, 0, 0, 0, {}, {}},                    // "High Quality MP4" keeps every frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + " " + std::to_string(c.aspect) + " " +
                     std::to_string(c.fps));
        ControlProperties p = properties(7);
        p.videoResolution = c.resolution;
        p.videoAspect = c.aspect;
        p.fpsPreset = c.fps;
        p.fpsValue = c.fpsValue;
        const media::VideoSettings v = ToMediaSettings(p).video;
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(v.pictureWidth, c.pictureWidth);
        EXPECT_EQ(v.pictureHeight, c.pictureHeight);
        EXPECT_EQ(v.displayAspect.num, c.dar.num);
        EXPECT_EQ(v.displayAspect.den, c.dar.den);
        EXPECT_EQ(v.frameRate.num, c.rate.num);
        EXPECT_EQ(v.frameRate.den, c.rate.den);
    }
}

TEST(ControlProperties, NumbersBecomeBitsHertzBytesAndTags) {
    ControlProperties p = properties(1);
    p.videoBitrate = 700;
    p.videoMaxRate = 1400;
    p.videoBufferSize = 1400;
    p.qMin = 2;
    p.audioBitrate = 128;
    p.audioSampleRate = 44; // kilohertz
    p.audioChannels = 2;
    p.startSeconds = 3;
    p.lengthSeconds = 4;
    p.sizeLimitMB = 2;
    p.tagTitle = "Title";
    p.tagAuthor = "Author";
    media::ConvertSettings s = ToMediaSettings(p);
    // Rates in kbit/s are multiplied by 1000, and the size limit in MB by 1048576.
    EXPECT_EQ(s.video.bitrate, 700000);
    EXPECT_EQ(s.video.maxRate, 1400000);
    EXPECT_EQ(s.video.bufferSize, 1400000);
    EXPECT_EQ(s.video.minRate, 0); // -1: not set
    EXPECT_EQ(s.video.qMin, 2);
    // Fields not set stay 0.
    EXPECT_EQ(s.video.qMax, 0);
    EXPECT_FALSE(s.video.sourceBitrate);
    EXPECT_EQ(s.audio.bitrate, 128000);
    // 44 is read as kilohertz and becomes the standard 44100.
    EXPECT_EQ(s.audio.sampleRate, 44100);
    EXPECT_EQ(s.audio.channels, 2);
    EXPECT_EQ(s.startSeconds, 3);
    EXPECT_EQ(s.lengthSeconds, 4);
    EXPECT_EQ(s.sizeLimitBytes, 2 * 1048576);
    EXPECT_EQ(s.tags.title, "Title");
    EXPECT_EQ(s.tags.author, "Author");

    p.videoRatePreset = 2; // Same Video Rate
    p.audioChannels = 0;
    p.tagFlag = false;
    s = ToMediaSettings(p);
    // The Same Video Rate preset keeps the source's bitrate, whatever number is set.
    EXPECT_TRUE(s.video.sourceBitrate);
    EXPECT_EQ(s.audio.channels, 0);
    // Without tagFlag, the title and author set above are not passed on.
    EXPECT_EQ(s.tags.title, "");
    EXPECT_EQ(s.tags.author, "");
}

TEST(ControlProperties, PositionsOutsideTheListsAreNamed) {
    const struct {
        int format, videoCodec, audioCodec, resolution;
        const char* reason;
    } cases[] = {
        {0, 1, 1, 1, "The destination format is not known.\r\nFormat number: 0"},
        {19, 1, 1, 1, "The destination format is not known.\r\nFormat number: 19"},
        {1, 19, 1, 1, "The video codec is not known.\r\nCodec number: 19"},
        {1, 1, 0, 1, "The audio codec is not known.\r\nCodec number: 0"},
        {1, 1, 1, 21, "The video resolution is not known.\r\nResolution number: 21"},
        {1, 2, 1, 21, ""},  // no picture: the resolution plays no part
        {13, 1, 1, 21, ""}, // a sound format
    };
    for (const auto& c : cases) {
        ControlProperties p = properties(c.format);
        p.videoCodec = c.videoCodec;
        p.audioCodec = c.audioCodec;
        p.videoResolution = c.resolution;
        EXPECT_EQ(ToMediaSettings(p).invalidReason, c.reason);
    }
}

TEST(SampleRateSetting, KilohertzNamesTheNearestStandardRate) {
    const struct {
        int value, hz;
    } cases[] = {{0, 0},      {-1, 0},     {8, 8000},   {11, 11025},    {22, 22050},   {24, 24000},
                 {44, 44100}, {48, 48000}, {96, 96000}, {32000, 32000}, {44100, 44100}};
    for (const auto& c : cases)
        EXPECT_EQ(SampleRateFromSetting(c.value), c.hz) << c.value;
}

} // namespace
