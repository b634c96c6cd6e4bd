// The effects script's text as the effects window writes it and reads it back.
#include "core/effects/AvsScript.h"

#include <gtest/gtest.h>

using namespace rb::effects;

namespace {

// Joins the lines with CRLF between them and nothing after the last, so lines({"a", "b"}) gives
// "a\r\nb" and each expected script ends without a line break.
QString lines(std::initializer_list<const char*> l) {
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out.join(QStringLiteral("\r\n"));
}

// Each case must come out of CreateAVS as this exact text: one source gives "videoclip = File1",
// several are chained with " ++ ", and an empty list leaves "videoclip = " bare. A WavSource
// effect is written as "audio = ..." and turns the return into AudioDub or AudioDubEx.
TEST(AvsScriptText, ScriptsAsWritten) {
    const struct {
        const char* name;
        QStringList sources, effects;
        // Picks AudioDubEx over AudioDub for the return line; with no WavSource line among the
        // effects it changes nothing, and the script returns videoclip.
        bool dubEx;
        QString text;
    } cases[] = {
        {"one video, no effects",
         {"/v/a.avi"},
         {},
         false,
         lines({"#The files:", "File1 = Directshowsource(\"/v/a.avi\")", "videoclip = File1", "",
                "#The effects:", "", "#Return the results:", "return videoclip"})},
        {"a left turn",
         {"/home/u/capture.avi"},
         {"TurnLeft (videoclip)"},
         false,
         lines({"#The files:", "File1 = Directshowsource(\"/home/u/capture.avi\")", "videoclip = File1", "",
                "#The effects:", "videoclip = TurnLeft (videoclip)", "",
                "#Return the results:", "return videoclip"})},
        {"three videos",
         {"/a.avi", "/b.avi", "/c.avi"},
         {},
         false,
         lines({"#The files:", "File1 = Directshowsource(\"/a.avi\")", "File2 = Directshowsource(\"/b.avi\")",
                "File3 = Directshowsource(\"/c.avi\")", "videoclip = File1 ++ File2 ++ File3", "",
                "#The effects:", "", "#Return the results:", "return videoclip"})},
        {"AudioDub",
         {"/a.avi"},
         {"TurnLeft (videoclip)", "WavSource (\"/s.wav\")"},
         false,
         lines({"#The files:", "File1 = Directshowsource(\"/a.avi\")", "videoclip = File1", "",
                "#The effects:", "videoclip = TurnLeft (videoclip)", "audio = WavSource (\"/s.wav\")", "",
                "#Return the results:", "return AudioDub(videoclip, audio)"})},
        {"AudioDubEx",
         {"/a.avi"},
         {"WavSource (\"/s.wav\")"},
         true,
         lines({"#The files:", "File1 = Directshowsource(\"/a.avi\")", "videoclip = File1", "",
                "#The effects:", "audio = WavSource (\"/s.wav\")", "",
                "#Return the results:", "return AudioDubEx(videoclip, audio)"})},
        {"AudioDubEx without an audio line",
         {"/a.avi"},
         {},
         true,
         lines({"#The files:", "File1 = Directshowsource(\"/a.avi\")", "videoclip = File1", "",
                "#The effects:", "", "#Return the results:", "return videoclip"})},
        {"an empty list",
         {},
         {"Reverse (videoclip)"},
         false,
         lines({"#The files:", "videoclip = ", "", "#The effects:", "videoclip = Reverse (videoclip)", "",
                "#Return the results:", "return videoclip"})},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the case's name.
        SCOPED_TRACE(c.name);
        // Compared as std::string so a mismatch prints both texts in full.
        EXPECT_EQ(CreateAVS(c.sources, c.effects, c.dubEx).toStdString(), c.text.toStdString());
    }
}

// The written script must read back to the same lists for both dub flags, even with a space in a
// source path and commas inside quoted effect arguments. The audio line must come back as its
// WavSource effect, in its place among the other effects.
TEST(AvsScriptText, ReadBackWithTheSoundLine) {
    for (bool ex : {false, true}) {
        SCOPED_TRACE(ex);
        const QStringList sources = {"/v/one clip.avi", "/v/two.mp4"};
        const QStringList effects = {"Crop (videoclip, 0, 0, 0, 0)", "WavSource (\"/s/a, b.wav\")",
                                     "Subtitle (videoclip, \"Hi, there\")"};
        // A trailing CRLF is added, so ReadAVS must take a script that ends with a line break.
        const AvsContents c = ReadAVS(CreateAVS(sources, effects, ex) + "\r\n");
        EXPECT_EQ(c.sources, sources);
        EXPECT_EQ(c.effects, effects);
        EXPECT_EQ(c.audioDubEx, ex);
    }
}

// GetIconEffectIdByName maps an effect line to an icon id by the effect names it contains. An
// unknown effect gives 0, and a WavSource line gives 17 even though its path holds "Turn" and
// "Crop".
TEST(AvsScriptText, IconsByName) {
    const struct {
        const char* line;
        int icon;
    } cases[] = {
        {"TurnLeft (videoclip)", 21},
        {"Subtitle (videoclip, \"Hi\")", 22},
        {"Subtitle (videoclip, \"Blur\")", 28}, // the last kind found wins
        {"Reverse (videoclip)", 23},
        {"FlipVertical (videoclip)", 24},
        {"AddBorders (videoclip, 0, 0, 0, 0)", 25},
        {"Crop (videoclip, 0, 0, 0, 0)", 26},
        {"Letterbox (videoclip, 0, 0)", 27},
        {"Sharpen (videoclip, 0)", 29},
        {"FadeOut (videoclip, 100, color=0, fps=24.0)", 30},
        {"WavSource (\"/Turn/Crop.wav\")", 17},
        {"Levels (videoclip)", 0},
    };
    // Streams the line into the message, so a failure names the effect line that got the wrong id.
    for (const auto& c : cases)
        EXPECT_EQ(GetIconEffectIdByName(c.line), c.icon) << c.line;
}

} // namespace
