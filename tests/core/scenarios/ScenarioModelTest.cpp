/*
 * Exercises ScenarioModel, the editable form of a Scenario, through its setters for list items,
 * number texts and stored values. Each test builds a fresh model, which starts from
 * WindowDefaultScenario, changes fields by element name and reads them back with value(),
 * current() and the enabled flags. Setting some list fields rewrites others: the destination
 * format sets the video codec, codecs switch their detail controls, and resolution and rate
 * presets fill number fields. Rejected input must leave current() unchanged, and setScenario takes
 * a whole record exactly as given.
 */
#include "core/scenarios/ScenarioModel.h"
#include "QStringPrinter.h"
#include "core/scenarios/ValueLists.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace rb;

// A new model equals the default record, with manual resolution on and, of the controls checked,
// only the audio profile off.
TEST(ScenarioModel, StartsAsTheEditorDoes) {
    ScenarioModel m;
    EXPECT_EQ(m.current(), WindowDefaultScenario());
    EXPECT_TRUE(m.manualRes());
    EXPECT_TRUE(m.videoDetailsEnabled());
    EXPECT_TRUE(m.audioDetailsEnabled());
    EXPECT_FALSE(m.audioProfileEnabled());
}

TEST(ScenarioModel, DestinationFormatSetsTheVideoCodec) {
    // Only MP3, WAV and OGG drop the video stream; the other audio formats get "As Default".
    for (const QString& format : ConvertToList()) {
        ScenarioModel m;
        // Setting Snow first means the rule has to overwrite a codec that differs from both
        // possible results.
        m.setListItem("VideoCodec", "Snow");
        ASSERT_TRUE(m.setListItem("ConvertTo", format));
        const bool noVideo = format.startsWith("MP3") || format.startsWith("WAV") || format.startsWith("OGG");
        EXPECT_EQ(m.value("VideoCodec"), noVideo ? "Empty" : "As Default") << format.toStdString();
        EXPECT_EQ(m.videoDetailsEnabled(), !noVideo) << format.toStdString();
    }
}

// Codec changes switch detail controls off and on, and a codec without profiles puts AudioProfile
// back to As Default.
TEST(ScenarioModel, EmptyCodecsDisableTheirDetails) {
    ScenarioModel m;
    QSignalSpy spy(&m, &ScenarioModel::enabledChanged);
    m.setListItem("VideoCodec", "Empty");
    EXPECT_FALSE(m.videoDetailsEnabled());
    m.setListItem("VideoCodec", "Same Video Codec");
    EXPECT_TRUE(m.videoDetailsEnabled());

    // With MP4-AAC, AAC_MAIN is accepted and the profile control is on.
    m.setListItem("AudioCodec", "MP4-AAC");
    m.setListItem("AudioProfile", "AAC_MAIN");
    EXPECT_TRUE(m.audioDetailsEnabled());
    EXPECT_TRUE(m.audioProfileEnabled());
    m.setListItem("AudioCodec", "Empty");
    EXPECT_FALSE(m.audioDetailsEnabled());
    EXPECT_FALSE(m.audioProfileEnabled());
    EXPECT_EQ(m.value("AudioProfile"), "As Default");
    m.setListItem("AudioCodec", "MP4-AAC");
    m.setListItem("AudioProfile", "AAC_LOW");
    // MP3 (LAME) keeps the audio details on but has no profile control, so the profile resets even
    // though the codec is not Empty.
    m.setListItem("AudioCodec", "MP3 (LAME)");
    EXPECT_TRUE(m.audioDetailsEnabled());
    EXPECT_FALSE(m.audioProfileEnabled());
    EXPECT_EQ(m.value("AudioProfile"), "As Default");
    // The spy only sets a lower bound, so extra enabledChanged emissions still pass.
    EXPECT_GE(spy.count(), 5);
}

// A resolution item sets ManualResX and ManualResY from the first WxH in its text, so 176x144 wins
// over the later 176x132, and a double blank before the dash does not matter. Same Video
// Resolution gives -1 for both, and As Default leaves them alone.
TEST(ScenarioModel, ResolutionRule) {
    const struct {
        const char* item;
        const char* x;
        const char* y;
    } cases[] = {
        {"As Default", "11", "22"}, // unchanged
        {"Same Video Resolution", "-1", "-1"},
        {"320x240 - FullScreen 4:3 (Mobile/PC)", "320", "240"},
        {"128x96  - Sub-Quarter CIF (Mobile)", "128", "96"},
        {"720x480  - WideScreen 16:9 (DVD)", "720", "480"},
        {"176x144 - letterbox 176x132 (Mobile)", "176", "144"},
    };
    for (const auto& c : cases) {
        ScenarioModel m;
        // Seeding 11 and 22 shows whether the rule wrote the numbers or left them.
        m.setNumberText("ManualResX", "11");
        m.setNumberText("ManualResY", "22");
        ASSERT_TRUE(m.setListItem("VideoResolution", c.item)) << c.item;
        EXPECT_EQ(m.value("ManualResX"), c.x) << c.item;
        EXPECT_EQ(m.value("ManualResY"), c.y) << c.item;
    }
}

// Rate, sample and frame-rate presets fill their number fields; a field not listed in a case is
// not checked.
TEST(ScenarioModel, PresetListsFillTheirNumbers) {
    struct Case {
        const char* element;
        const char* item;
        std::vector<std::pair<const char*, const char*>> numbers;
    };
    const Case cases[] = {
        {"VideoRate", "As Default", {{"VideoBitrate", "-1"}, {"VideoMaxRate", "-1"}, {"VideoQMin", "-1"}}},
        {"VideoRate",
         "1500 kbps",
         {{"VideoBitrate", "1500"}, {"VideoMinRate", "-1"}, {"VideoMaxRate", "-1"}}},
        {"VideoRate",
         "Avg/Max 700/1400 kbps (VCD Compliant)",
         {{"VideoBitrate", "700"},
          {"VideoMaxRate", "1400"},
          {"VideoBufferSize", "1400"},
          {"VideoQMax", "-1"}}},
        {"VideoRate", "Insane Quality", {{"VideoBitrate", "-1"}, {"VideoQMin", "2"}, {"VideoQMax", "3"}}},
        {"AudioRate", "288  kbps", {{"AudioBitrate", "288"}}},
        {"AudioRate", "As Default", {{"AudioBitrate", "-1"}}},
        {"AudioSample", "22.05 KHz (Radio/Voice)", {{"txtAudioSample", "22050"}}},
        {"AudioSample", "48 KHz (DVD)", {{"txtAudioSample", "48000"}}},
        {"VideoFPS", "25 fps PAL", {{"VideoFPSx", "-1"}}},
    };
    for (const Case& c : cases) {
        ScenarioModel m;
        // Every number field starts at 99, so a -1 in the result proves the preset cleared it; for
        // example, Insane Quality clears VideoBitrate and sets the quantizers to 2 and 3.
        for (const char* n : {"VideoBitrate", "VideoMinRate", "VideoMaxRate", "VideoBufferSize", "VideoQMin",
                              "VideoQMax", "VideoFPSx", "AudioBitrate", "txtAudioSample"})
            m.setNumberText(n, "99");
        ASSERT_TRUE(m.setListItem(c.element, c.item)) << c.item;
        for (const auto& [field, value] : c.numbers)
            EXPECT_EQ(m.value(field), value) << c.item << " " << field;
    }
}

// Only exact list items are accepted: a different case, a trailing blank, empty text, a list item
// for a number field, position 18 and a number for a list field all return false.
TEST(ScenarioModel, OnlyItemsCanBeHeld) {
    ScenarioModel m;
    m.setListItem("VideoCodec", "Snow");
    Scenario before = m.current();
    EXPECT_FALSE(m.setListItem("VideoCodec", "snow"));
    EXPECT_FALSE(m.setListItem("VideoCodec", "Snow "));
    EXPECT_FALSE(m.setListItem("VideoCodec", ""));
    EXPECT_FALSE(m.setListItem("VideoBitrate", "Snow"));
    EXPECT_FALSE(m.setListPosition("VideoCodec", 18));
    EXPECT_FALSE(m.setNumberText("VideoCodec", "5"));
    EXPECT_EQ(m.current(), before);
    // For Snow the list position is 17 and the control position is 18, and a number field has no
    // list position, giving -1.
    EXPECT_EQ(m.listPosition("VideoCodec"), 17);
    EXPECT_EQ(m.controlPosition("VideoCodec"), 18);
    EXPECT_EQ(m.listPosition("VideoBitrate"), -1);

    // The check takes 0 or 1 as a number and nothing else.
    EXPECT_TRUE(m.setStoredValue("ManualRes", "0"));
    EXPECT_FALSE(m.manualRes());
    EXPECT_TRUE(m.setStoredValue("ManualRes", " 1"));
    EXPECT_TRUE(m.manualRes());
    for (const char* t : {"2", "", "yes", "-1"})
        EXPECT_FALSE(m.setStoredValue("ManualRes", t)) << t;
    // The rejected texts left the flag as it was.
    EXPECT_TRUE(m.manualRes());
}

TEST(ScenarioModel, LaterFieldsWinWhenARecordIsSet) {
    // The rules of earlier fields would put other values in; the record's own ones prevail.
    Scenario s = WindowDefaultScenario();
    s.ConvertTo = "MP3 - MPEG-1 Audio Layer 3";
    s.VideoCodec = "Snow";
    s.VideoResolution = "320x240 - FullScreen 4:3 (Mobile/PC)";
    s.ManualResX = "300";
    s.VideoRate = "1500 kbps";
    s.VideoBitrate = "1234";
    s.AudioCodec = "MP3 (LAME)";
    s.AudioProfile = "AAC_MAIN";
    s.AudioSample = "48 KHz (DVD)";
    s.txtAudioSample = "";
    ScenarioModel m;
    // The record is stored unchanged even though the MP3 format would set VideoCodec to Empty and
    // the presets would replace VideoBitrate, txtAudioSample and ManualResX.
    m.setScenario(s);
    EXPECT_EQ(m.current(), s);
    // The flag follows the stored codec Snow, not the audio-only format.
    EXPECT_TRUE(m.videoDetailsEnabled());
    // Rerunning applies the rate and sample presets, 1500 kbps to 1500 and 48 KHz to 48000, but
    // not the resolution rule, so ManualResX keeps 300.
    m.rerunPresetRules();
    EXPECT_EQ(m.value("VideoBitrate"), "1500");
    EXPECT_EQ(m.value("txtAudioSample"), "48000");
    EXPECT_EQ(m.value("ManualResX"), "300");
}
