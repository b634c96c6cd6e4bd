// The effect editor's lines: built from each page's fields and read back into them.
#include "core/effects/EffectLine.h"

#include <gtest/gtest.h>

using namespace rb::effects;

namespace {

// Starts from InitialFields so every box has its initial text, then overrides the named boxes; the
// chosen option button is stored under the page's own name as key.
EffectFields page(const char* name, std::initializer_list<std::pair<const char*, const char*>> texts = {},
                  const char* option = nullptr) {
    EffectFields f = InitialFields();
    f.page = QString::fromLatin1(name);
    for (const auto& [box, value] : texts)
        f.text[QString::fromLatin1(box)] = QString::fromUtf8(value);
    if (option) f.option[f.page] = QString::fromLatin1(option);
    return f;
}

TEST(EffectLine, EachPageBuildsItsLine) {
    const struct {
        EffectFields fields;
        const char* line;
    } cases[] = {
        {page("Rotates"), "TurnLeft (videoclip)"},
        {page("Rotates", {}, "ptnTurn180"), "Turn180 (videoclip)"},
        {page("SubTitle"), "Subtitle (videoclip, \"Text\")"},
        {page("SubTitle", {{"txtSubTitleText", "Hi"}}), "Subtitle (videoclip, \"Hi\")"},
        {page("SubTitle", {{"txtSubTitleText", "Hi"},
                           {"txtSubTitleFont", "Arial"},
                           {"txtSubTitleSize", "24"},
                           {"txtSubTitleColor", "16711680"},
                           {"txtSubTitleLastFrame", "50"}}),
         "Subtitle (videoclip, \"Hi\", font=\"Arial\", size=24, text_color=16711680, last_frame=50)"},
        {page("Reverse"), "Reverse (videoclip)"},
        {page("Flip"), "FlipHorizontal (videoclip)"},
        {page("Flip", {}, "ptnFlipVertical"), "FlipVertical (videoclip)"},
        {page("Borders"), "AddBorders (videoclip, 0, 0, 0, 0)"},
        {page("Borders", {{"txtBroderColor", "16777215"}}),
         "AddBorders (videoclip, 0, 0, 0, 0, color=16777215)"},
        {page("Crop"), "Crop (videoclip, 0, 0, 0, 0)"},
        {page("Crop", {{"txtCropLeft", ""}}), "Crop (videoclip, , 0, 0, 0)"},
        {page("Letterbox"), "Letterbox (videoclip, 0, 0)"},
        {page("Letterbox", {{"txtLetterboxX2", "16"}}), "Letterbox (videoclip, 0, 0, x2=16)"},
        {page("Blur"), "Blur (videoclip, 0)"},
        {page("Blur", {{"txtBlurAmount", "0.5"}}), "Blur (videoclip, 0.5)"},
        {page("Sharpen"), "Sharpen (videoclip, 0)"},
        {page("Fade"), "FadeIn (videoclip, 100, color=0, fps=24.0)"},
        {page("Fade", {{"txtFadeFps", "29.97"}}, "ptnFadeOut"),
         "FadeOut (videoclip, 100, color=0, fps=29.97)"},
        {page("AudioDub", {{"txtAudioDubWavFile", "/home/u/a b.wav"}}), "WavSource (\"/home/u/a b.wav\")"},
    };
    // Every line here is built from fields that CheckFields accepts, including an empty Crop box,
    // which yields an empty argument.
    for (const auto& c : cases) {
        EXPECT_EQ(BuildEffectLine(c.fields).toStdString(), c.line);
        EXPECT_TRUE(CheckFields(c.fields).isEmpty()) << c.line;
    }
}

// Commas inside quotes do not split arguments, as in "Hi, there", "Deja, Vu" and "/s/a, b.wav";
// named arguments such as x= or color= fill their own boxes.
TEST(EffectLine, ReadBackFillsWhatTheLineNames) {
    const struct {
        const char* line;
        const char* page;
        std::initializer_list<std::pair<const char*, const char*>> texts;
        const char* option;
    } cases[] = {
        {"Subtitle (videoclip, \"Hi\")",
         "SubTitle",
         {{"txtSubTitleText", "Hi"}, {"txtSubTitleX", "7"}},
         nullptr},
        {"Subtitle (videoclip, \"Hi, there\", x=20, font=\"Deja, Vu\", text_color=255, first_frame=3)",
         "SubTitle",
         {{"txtSubTitleText", "Hi, there"},
          {"txtSubTitleX", "20"},
          {"txtSubTitleFont", "Deja, Vu"},
          {"txtSubTitleColor", "255"},
          {"txtSubTitleFirstFrame", "3"},
          {"txtSubTitleY", "9"}},
         nullptr},
        {"Letterbox (videoclip, 4, 6, x2=16)",
         "Letterbox",
         {{"txtLetterboxTop", "4"},
          {"txtLetterboxBottom", "6"},
          {"txtLetterboxX1", ""},
          {"txtLetterboxX2", "16"}},
         nullptr},
        {"AddBorders (videoclip, 1, 2, 3, 4, color=16777215)",
         "Borders",
         {{"txtBroderLeft", "1"}, {"txtBroderBottom", "4"}, {"txtBroderColor", "16777215"}},
         nullptr},
        {"Crop (videoclip, 8, 8, -8, -8)",
         "Crop",
         {{"txtCropWidth", "-8"}, {"txtCropHeight", "-8"}},
         nullptr},
        {"FadeOut (videoclip, 50, color=255, fps=25)",
         "Fade",
         {{"txtFadeFrames", "50"}, {"txtFadeColor", "255"}, {"txtFadeFps", "25"}},
         "ptnFadeOut"},
        {"Sharpen (videoclip, 0.5)", "Sharpen", {{"txtSharpenAmount", "0.5"}}, nullptr},
        {"TurnRight (videoclip)", "Rotates", {}, "ptnTurnRight"},
        {"FlipVertical (videoclip)", "Flip", {}, "ptnFlipVertical"},
        {"WavSource (\"/s/a, b.wav\")", "AudioDub", {{"txtAudioDubWavFile", "/s/a, b.wav"}}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EffectFields f = InitialFields();
        // Fields the line does not name keep what they held.
        f.text["txtSubTitleX"] = "7";
        f.text["txtSubTitleY"] = "9";
        // The third argument is false here; WavSourceShowsTheBuildersChoice shows that it becomes
        // audioDubEx.
        ASSERT_TRUE(SetFunction(c.line, &f, false));
        EXPECT_EQ(f.page, c.page);
        for (const auto& [box, value] : c.texts)
            EXPECT_EQ(f.text.value(box).toStdString(), value) << box;
        if (c.option) EXPECT_EQ(f.option.value(f.page), c.option);
        // Read into the initial fields and built again, the line is the same.
        EffectFields g = InitialFields();
        ASSERT_TRUE(SetFunction(c.line, &g, false));
        EXPECT_EQ(BuildEffectLine(g).toStdString(), c.line);
    }
}

TEST(EffectLine, UnknownFunctionChangesNothing) {
    EffectFields f = InitialFields();
    f.page = "Crop";
    // A function that no page builds returns false and leaves the page as it was.
    EXPECT_FALSE(SetFunction("Levels (videoclip, 0, 1)", &f, true));
    EXPECT_EQ(f.page, "Crop");
}

TEST(EffectLine, WavSourceShowsTheBuildersChoice) {
    for (bool ex : {false, true}) {
        EffectFields f = InitialFields();
        ASSERT_TRUE(SetFunction("WavSource (\"/a.wav\")", &f, ex));
        // The flag passed to SetFunction is copied into audioDubEx whether it is true or false.
        EXPECT_EQ(f.audioDubEx, ex);
    }
}

TEST(EffectLine, RefusedFields) {
    const struct {
        EffectFields fields;
        const char* message;
    } cases[] = {
        {page("SubTitle", {{"txtSubTitleText", ""}}), "SubTitle text must be specified."},
        {page("SubTitle", {{"txtSubTitleText", "say \"hi\""}}),
         "The subtitle text and font cannot hold a double quote (\")."},
        {page("SubTitle", {{"txtSubTitleFont", "A\"rial"}}),
         "The subtitle text and font cannot hold a double quote (\")."},
        {page("AudioDub", {{"txtAudioDubWavFile", "/a\"b.wav"}}),
         "The WAV file's path cannot hold a double quote (\")."},
    };
    // The built line wraps the subtitle text, the font and the WAV path in double quotes, so a
    // quote inside any of them is refused, as is an empty subtitle text.
    for (const auto& c : cases)
        EXPECT_EQ(CheckFields(c.fields).toStdString(), c.message);
}

} // namespace
