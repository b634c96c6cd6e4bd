// Effects scripts converted by the engine as any video: each effect checked on the picture
// and sound the output really has, and scripts that cannot be read refused with their line.
#include "MediaTestUtil.h"
#include "media/probe/MediaProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

// Makes eight small media files once for the suite, each shaped for the checks that use it; each
// test then writes an .avs script next to them, converts it through the engine to MP4 or only
// probes it, and measures what the output holds with ffprobe, ffmpeg and the luma helpers.
class EffectsScript : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // A wide white picture whose left quarter is black, with a 440 Hz tone.
        ASSERT_TRUE(MakeMedia(path("marked.mp4"),
                              {"-f", "lavfi", "-i", "color=white:size=320x180:rate=25:duration=1", "-f",
                               "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-vf",
                               "drawbox=x=0:y=0:w=80:h=180:color=black:t=fill", "-ac", "2", "-pix_fmt",
                               "yuv420p", "-c:v", "libx264", "-c:a", "aac", "-shortest"}));
        // Half a second of black, then half a second of white.
        ASSERT_TRUE(
            MakeMedia(path("dark-then-light.mp4"),
                      {"-f", "lavfi", "-i", "color=black:size=160x120:rate=25:duration=0.5", "-f", "lavfi",
                       "-i", "color=white:size=160x120:rate=25:duration=0.5", "-filter_complex",
                       "[0][1]concat=n=2:v=1:a=0", "-pix_fmt", "yuv420p", "-c:v", "libx264"}));
        // Black all through, 1.5 s, another size and rate, without sound.
        ASSERT_TRUE(MakeMedia(path("black.mp4"),
                              {"-f", "lavfi", "-i", "color=black:size=200x100:rate=30:duration=1.5",
                               "-pix_fmt", "yuv420p", "-c:v", "libx264"}));
        // Three seconds of a 1000 Hz mono tone at 22050 Hz: longer than the one-second clips, so
        // the AudioDub test can see the sound cut to the picture, and mono, so the channel errors
        // have a second count to report.
        ASSERT_TRUE(
            MakeMedia(path("mono.wav"),
                      {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=3", "-ac", "1"}));
        // Two seconds of a moving picture, 50 frames, with a tone.
        ASSERT_TRUE(MakeMedia(path("moving.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                               "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-pix_fmt", "yuv420p",
                               "-c:v", "libx264", "-c:a", "aac", "-shortest"}));
        // The test pattern is blurred before encoding, so that the picture effects can be compared
        // with ffmpeg's filters at a PSNR of 40 and more.
        ASSERT_TRUE(MakeMedia(path("soft.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-vf",
                               "gblur=sigma=1.5", "-pix_fmt", "yuv420p", "-c:v", "libx264"}));
        // A single white 96x64 frame for the ImageSource cases.
        ASSERT_TRUE(
            MakeMedia(path("still.png"), {"-f", "lavfi", "-i", "color=white:size=96x64", "-frames:v", "1"}));
        // Two seconds: a second of silence, then a second of tone; MP3 sound in an AVI, as
        // the general scenario makes.
        ASSERT_TRUE(MakeMedia(path("quiet-then-loud.avi"),
                              {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi",
                               "-i", "aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=2", "-c:v",
                               "mpeg4", "-c:a", "libmp3lame"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }

    // A script in the builder's form over the given files and effect lines.
    static QString script(const QString& name, const QStringList& files, const QStringList& effects,
                          const QString& last = "return videoclip") {
        // Writes the script in the builder's form with \r\n line ends. For files {a, b} and
        // effects {"Reverse (videoclip)"} it gives File1 = Directshowsource("a"), File2 =
        // Directshowsource("b"), videoclip = File1 ++ File2, videoclip = Reverse (videoclip) and
        // return videoclip, under its three comment headings.
        QString text = "#The files:\r\n";
        QStringList names;
        for (int i = 0; i < files.size(); ++i) {
            text += QString("File%1 = Directshowsource(\"%2\")\r\n").arg(i + 1).arg(files[i]);
            names << QString("File%1").arg(i + 1);
        }
        text += "videoclip = " + names.join(" ++ ") + "\r\n\r\n#The effects:\r\n";
        for (const QString& e : effects)
            text += (e.startsWith("WavSource") ? "audio = " : "videoclip = ") + e + "\r\n";
        text += "\r\n#Return the results:\r\n" + last + "\r\n";
        const QString p = path(name);
        QFile f(p);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; Truncate makes a rerun replace an earlier script of the same name.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        return p;
    }

    // Converts with format 7 to the script's path plus .mp4; EXPECT_TRUE lets the test go on, so a
    // failed conversion also shows in the checks made on the missing output.
    static QString convert(const QString& avs) {
        const QString out = avs + ".mp4";
        const Outcome o = Convert(Settings(avs, out, 7));
        EXPECT_TRUE(o.produced) << o.describe();
        return out;
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* EffectsScript::s_dir = nullptr;

TEST_F(EffectsScript, EachEffectShowsInTheConvertedPicture) {
    const QString marked = path("marked.mp4");
    // Each case reads the luma of one frame inside a box, in output pixels, and bounds its mean.
    // The source is white except at x 0 to 79; after TurnLeft the 320x180 picture becomes 180x320
    // and that black band becomes rows 240 to 319, the box of the first case. Crop(40, 8, -8, -8)
    // keeps 320-40-8 = 272 by 180-8-8 = 164, and its box at x 0 to 39 covers source columns 40 to
    // 79, still black.
    const struct {
        const char* name;
        QString effect;
        const char* size;
        // The mean luma of the first frame in a box, or of a frame given by its number.
        int frame;
        int x, y, w, h;
        double low, high;
    } cases[] = {
        {"turnleft", "TurnLeft (videoclip)", "180x320", 0, 0, 240, 180, 80, 0,
         40}, // the black quarter at the bottom
        {"turnright", "TurnRight (videoclip)", "180x320", 0, 0, 0, 180, 80, 0, 40}, // at the top
        {"crop", "Crop (videoclip, 100, 20, 120, 60)", "120x60", 0, 0, 0, 120, 60, 200, 255},
        {"crop-edges", "Crop (videoclip, 40, 8, -8, -8)", "272x164", 0, 0, 0, 40, 164, 0, 40},
        {"borders", "AddBorders (videoclip, 10, 20, 30, 40, color=16777215)", "360x240", 0, 340, 0, 20, 240,
         200, 255},
        {"flip", "FlipHorizontal (videoclip)", "320x180", 0, 250, 0, 70, 180, 0, 40}, // black on the right
        {"flip-v", "FlipVertical (videoclip)", "320x180", 0, 0, 0, 70, 180, 0, 40},   // still on the left
        {"letterbox", "Letterbox (videoclip, 30, 0, x2=40)", "320x180", 0, 100, 0, 100, 30, 0, 40},
        {"letterbox-side", "Letterbox (videoclip, 30, 0, x2=40)", "320x180", 0, 285, 60, 35, 100, 0, 40},
        {"fadein", "FadeIn (videoclip, 10, color=0, fps=24.0)", "320x180", 0, 100, 0, 200, 180, 0, 25},
        {"fadein-late", "FadeIn (videoclip, 10, color=0, fps=24.0)", "320x180", 20, 100, 0, 200, 180, 200,
         255},
        {"fadeout-white", "FadeOut (videoclip, 5, color=16777215)", "320x180", 23, 0, 0, 70, 180, 100, 255},
        {"blur", "Blur (videoclip, 1.58)", "320x180", 0, 78, 40, 4, 100, 60, 200}, // the edge is softened
        {"sharpen", "Sharpen (videoclip, 0)", "320x180", 0, 78, 40, 4, 100, 0, 255},
    };
    // AddBorders(10, 20, 30, 40) gives 320+10+30 = 360 by 180+20+40 = 240, and the box at x 340 to
    // 359 lies inside the 30-pixel right border; the blur box spans x 78 to 81 across the black
    // and white edge at 80, so its mean must land between the two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = convert(script(QString(c.name) + ".avs", {marked}, {c.effect}));
        const Summary s = Summarize(out);
        EXPECT_EQ(s.size, c.size);
        const QByteArray luma = FrameLuma(out, c.frame);
        // The output's width, taken from the WxH size string, is passed to MeanLuma with the
        // frame's luma bytes.
        const int width = s.size.section('x', 0, 0).toInt();
        const double mean = MeanLuma(luma, width, c.x, c.y, c.w, c.h);
        EXPECT_GE(mean, c.low);
        EXPECT_LE(mean, c.high);
    }
}

// Scripts written by hand in the language's everyday forms, converted: the implicit last
// with a dot chain, a user function with an optional argument, and an Import, all naming
// their files relative to the script.
TEST_F(EffectsScript, HandWrittenScriptsConvert) {
    QFile lib(path("lib-effects.avs"));
    ASSERT_TRUE(lib.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The library uses \n line ends, unlike the builder's \r\n, and a dot call on a named clip
    // parameter; import.avs names it without a directory.
    lib.write("# shared effects\nfunction Turned(clip c) { c.TurnLeft() }\n");
    lib.close();
    // In last-dots the flip moves the black band to x 240 to 319 and the crop keeps x 0 to 299, so
    // the box at 250 to 289 is black. In function.avs, edge = 20 overrides the Default of 10,
    // making 320+40 = 360 by 180+40 = 220; the box from x 30 covers source columns 10 onward,
    // still black.
    const struct {
        const char* name;
        const char* text;
        const char* size;
        int x, y, w, h; // a box of the first frame, and the mean luma expected there
        double low, high;
    } cases[] = {
        {"last-dots.avs", "DirectShowSource(\"marked.mp4\").FlipHorizontal()\nCrop(0, 0, 300, 180)\n",
         "300x180", 250, 0, 40, 180, 0, 40},
        {"function.avs",
         "function Framed(clip c, int \"edge\") {\n  edge = Default(edge, 10)\n"
         "  c.AddBorders(edge, edge, edge, edge, color = $FFFFFF)\n}\n"
         "DirectShowSource(\"marked.mp4\").Framed(edge = 20)\n",
         "360x220", 30, 30, 60, 160, 0, 40},
        {"import.avs", "Import(\"lib-effects.avs\")\nDirectShowSource(\"marked.mp4\")\nTurned()\n", "180x320",
         0, 240, 180, 80, 0, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        // The script is converted by its absolute path, while its text names marked.mp4 and
        // lib-effects.avs bare.
        const QString out = convert(path(c.name));
        const Summary s = Summarize(out);
        EXPECT_EQ(s.size, c.size);
        const double mean =
            MeanLuma(FirstFrameLuma(out), s.size.section('x', 0, 0).toInt(), c.x, c.y, c.w, c.h);
        EXPECT_GE(mean, c.low);
        EXPECT_LE(mean, c.high);
    }
}

TEST_F(EffectsScript, TimeEffects) {
    // Reverse plays the last frame first: white now comes before black.
    const QString reversed =
        convert(script("reverse.avs", {path("dark-then-light.mp4")}, {"Reverse (videoclip)"}));
    // The source clip is black and then white; reversed, its first frame must be bright and frame
    // 24, near its end, dark.
    EXPECT_GT(MeanLuma(FirstFrameLuma(reversed), 160, 0, 0, 160, 120), 200);
    EXPECT_LT(MeanLuma(FrameLuma(reversed, 24), 160, 0, 0, 160, 120), 40);
    EXPECT_NEAR(ProbeDuration(reversed), 1.0, 0.1);

    // FadeIn adds a frame of its colour before the clip.
    const QString plain = convert(script("plain.avs", {path("marked.mp4")}, {}));
    // marked.mp4 is one second at 25 fps, so the plain conversion must keep 25 frames.
    EXPECT_EQ(Probe(plain, "stream=nb_frames", "v").toInt(), 25); // every frame, the last one too
    const QString faded =
        convert(script("fade-length.avs", {path("marked.mp4")}, {"FadeIn (videoclip, 10)"}));
    // One frame more than the plain conversion: 26 against 25.
    EXPECT_EQ(Probe(faded, "stream=nb_frames", "v").toInt(),
              Probe(plain, "stream=nb_frames", "v").toInt() + 1);

    // Two clips joined last as long as both, at the first one's size.
    const QString joined = convert(script("join.avs", {path("marked.mp4"), path("black.mp4")}, {}));
    // marked.mp4's 1 s plus black.mp4's 1.5 s gives 2.5 s, within 0.15.
    EXPECT_NEAR(ProbeDuration(joined), 2.5, 0.15);
    EXPECT_EQ(Summarize(joined).size, "320x180");
    // The first clip fills frames 0 to 24, so frame 40 lies well inside the black clip.
    EXPECT_LT(MeanLuma(FrameLuma(joined, 40), 320, 100, 0, 200, 180), 40); // the black clip, scaled up
    EXPECT_EQ(Codecs(joined, "a"), "aac");                                 // its silence joined to the tone
}

// The mean PSNR of a converted file's picture against the source run through an ffmpeg chain,
// frame by frame in order; -1 when ffmpeg failed.
double psnr(const QString& converted, const QString& source, const QString& reference) {
    // Both streams get settb=1/1000,setpts=N, so each frame's time becomes its index, and psnr
    // pairs frames by their order even where the converted file's times differ from the source's,
    // as after AssumeFPS.
    QString out, err;
    const QString frames = "settb=1/1000,setpts=N";
    // The reference chain runs on the source's video ([1:v]) while the converted video is input 0;
    // psnr's summary with its average goes to ffmpeg's log on stderr, which is why the log level
    // is info and the progress stats are off.
    if (RunProgram("ffmpeg",
                   {"-v", "info", "-nostats", "-i", converted, "-i", source, "-filter_complex",
                    "[1:v]" + reference + "," + frames + "[r];[0:v]" + frames + "[o];[o][r]psnr", "-f",
                    "null", "-"},
                   &out, &err) != 0)
        return -1;
    // The last "average:" on stderr belongs to the psnr summary; the offset of 8 skips that word,
    // and the value runs to the next space.
    const int at = err.lastIndexOf("average:");
    if (at < 0) return -1;
    const QString value = err.mid(at + 8).section(' ', 0, 0);
    // Identical frames give inf, counted as 100 so that they pass the checks of 40 and more.
    return value == "inf" ? 100 : value.toDouble();
}

TEST_F(EffectsScript, FrameSelectionAndRates) {
    // A moving picture of 50 frames at 25 a second, with two seconds of sound.
    const QString source = path("moving.mp4");
    // Frames and durations follow from 50 frames at 25 fps. Trim(5, 14) keeps frames 5 to 14, 10
    // frames or 0.4 s, and Trim(5, -10) asks for the same 10 by count; Trim(40, 0) runs to the
    // end, 40 to 49. SelectEvery(3, 2, 0, 2) takes three frames from each whole group of three, 16
    // groups or 48 frames, so the video lasts 2 × 48 / 50 = 1.92 s while the sound keeps 2 s.
    const struct {
        const char* name;
        QString effect;
        const char* reference; // the same frames by ffmpeg's filters, or none
        int frames;
        double videoSeconds;
        double soundSeconds; // 0: no sound
    } cases[] = {
        {"trim", "Trim(videoclip, 5, 14)", "trim=start_frame=5:end_frame=15", 10, 0.4, 0.4},
        {"trim-count", "Trim(videoclip, 5, -10)", "trim=start_frame=5:end_frame=15", 10, 0.4, 0.4},
        {"trim-to-end", "Trim(videoclip, 40, 0)", "trim=start_frame=40", 10, 0.4, 0.4},
        {"trim-past-end", "Trim(videoclip, last_frame=100, first_frame=45)", "trim=start_frame=45", 5, 0.2,
         0.2},
        {"select-every", "SelectEvery(videoclip, 5, 0, 2)", "select='eq(mod(n\\,5)\\,0)+eq(mod(n\\,5)\\,2)'",
         20, 2, 2},
        {"select-swapped", "SelectEvery(videoclip, 2, 1, 0)", "shuffleframes=1 0", 50, 2, 2},
        {"select-twice", "SelectEvery(videoclip, 3, 2, 0, 2)", "shuffleframes=2 0 2", 48, 2 * 48 / 50.0, 2},
        {"select-even", "SelectEven(videoclip)", "select='not(mod(n\\,2))'", 25, 2, 2},
        {"select-odd", "videoclip.SelectOdd()", "select='mod(n\\,2)'", 25, 2, 2},
        {"loop", "Loop(videoclip, 3, 0, 9)", "loop=loop=2:size=10:start=0", 70, 2.8, 2.8},
        {"loop-none", "Loop(videoclip, 0, 20, 49)", "trim=end_frame=20", 20, 0.8, 0.8},
        {"freeze", "FreezeFrame(videoclip, 0, 9, 30)", nullptr, 50, 2, 2},
        {"delete", "DeleteFrame(videoclip, 3, 7, 3)", "select='not(eq(n\\,3)+eq(n\\,7))'", 48, 1.92, 2},
        {"duplicate", "DuplicateFrame(videoclip, 0, 49)",
         "loop=loop=1:size=1:start=0,loop=loop=1:size=1:start=50", 52, 2.08, 2},
        {"assume", "AssumeFPS(videoclip, 50)", "null", 50, 1, 2},
        {"assume-sync", "AssumeFPS(videoclip, 50, 1, sync_audio=true)", nullptr, 50, 1, 1},
        {"change", "ChangeFPS(videoclip, 10)", "fps=10", 20, 2, 2},
        {"convert", "ConvertFPS(videoclip, 50)", nullptr, 100, 2, 2},
        {"kill-audio", "KillAudio(videoclip)", "null", 50, 2, 0},
    };
    // Loop(3, 0, 9) plays frames 0 to 9 three times, 50 + 20 = 70 frames or 2.8 s, which ffmpeg's
    // loop writes as two extra repeats; Loop(0, 20, 49) removes frames 20 to 49 and leaves 20.
    // AssumeFPS(50) halves the picture's length to 1 s but keeps 2 s of sound unless sync_audio is
    // set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = convert(script(QString("time-%1.avs").arg(c.name), {source}, {c.effect}));
        EXPECT_EQ(Probe(out, "stream=nb_frames", "v").toInt(), c.frames);
        EXPECT_NEAR(Probe(out, "stream=duration", "v").toDouble(), c.videoSeconds, 0.05);
        // A case whose soundSeconds is 0 must have no audio stream at all, which Codecs reports as
        // an empty string.
        if (c.soundSeconds > 0)
            EXPECT_NEAR(Probe(out, "stream=duration", "a").toDouble(), c.soundSeconds, 0.08);
        else
            EXPECT_EQ(Codecs(out, "a"), "");
        // The PSNR check runs only where ffmpeg has an equivalent chain; freeze, assume-sync and
        // convert have none.
        if (c.reference) EXPECT_GE(psnr(out, source, c.reference), 40);
    }
    // Without its picture the script gives sound alone, as long as the trimmed clip.
    const QString sound = path("time-kill-video.avs");
    // script() is called for the file it writes; its path is already held in sound, and this
    // script is only probed. Trim(25, 0) keeps frames 25 to 49, one second.
    script("time-kill-video.avs", {source}, {"Trim(videoclip, 25, 0)", "KillVideo(videoclip)"});
    const media::ProbeResult r = media::ProbeMedia(sound.toStdString());
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_FALSE(r.hasVideo);
    EXPECT_NEAR(r.durationSeconds, 1.0, 0.05);
}

// An AVI's MP3 sound counts its time in whole MP3 frames: the effects that number the
// frames or samples afresh still give each its own time, or the output cannot be written.
TEST_F(EffectsScript, RenumberedTimesOfACoarseFile) {
    // Each effect renumbers frames or samples over the AVI's coarse MP3 times. Loop(2, 0, 9) adds
    // frames 0 to 9 once more, 51 + 10 = 61; Loop(0, 20, 50) removes 20 to 50 and leaves 20; both
    // AssumeFPS cases keep all 51 frames.
    const QString source = path("quiet-then-loud.avi");
    const struct {
        const char* name;
        const char* effect;
        int frames; // the file has 51
    } cases[] = {
        {"loop", "Loop(videoclip, 2, 0, 9)", 61},
        {"loop-none", "Loop(videoclip, 0, 20, 50)", 20},
        {"assume-sync", "AssumeFPS(videoclip, 50, 1, sync_audio=true)", 51},
        {"assume", "AssumeFPS(videoclip, 50)", 51},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = convert(script(QString("coarse-%1.avs").arg(c.name), {source}, {c.effect}));
        EXPECT_EQ(Probe(out, "stream=nb_frames", "v").toInt(), c.frames);
        // In every case the sound is encoded to AAC, showing that the output could be written.
        EXPECT_EQ(Codecs(out, "a"), "aac");
    }
}

TEST_F(EffectsScript, PictureEffectsMatchFfmpegs) {
    // The moving picture softened, so that its encoding loses little.
    const QString source = path("soft.mp4"); // 160x120
    // A second reader of the same file, used by the stack cases so that their clips are separate
    // sources of identical frames.
    const QString again = "DirectShowSource(\"" + source + "\")";
    // In resize-edges, src_width -8 and src_height -8 count from the right and bottom edges, so
    // the region is 160-8-8 = 144 by 120-8-8 = 104 from (8, 8), ffmpeg's crop=144:104:8:8. Levels
    // with a gamma of 2.0 matches 255*pow(val/255, 0.5) on luma.
    const struct {
        const char* name;
        QString effect;
        const char* reference; // the same picture by ffmpeg's filters
        const char* size;
    } cases[] = {
        {"point", "PointResize(videoclip, 320, 240)", "scale=320:240:flags=neighbor", "320x240"},
        {"bilinear", "BilinearResize(videoclip, 80, 60)", "scale=80:60:flags=bilinear", "80x60"},
        {"bicubic", "BicubicResize(videoclip, 200, 150, b=0, c=0.5)", "scale=200:150:flags=bicubic",
         "200x150"},
        {"lanczos", "LanczosResize(videoclip, 240, 180)", "scale=240:180:flags=lanczos", "240x180"},
        {"lanczos4", "Lanczos4Resize(videoclip, 240, 180)", "scale=240:180:flags=lanczos", "240x180"},
        {"spline16", "Spline16Resize(videoclip, 240, 180)", "scale=240:180:flags=spline", "240x180"},
        {"spline36", "Spline36Resize(videoclip, 240, 180)", "scale=240:180:flags=spline", "240x180"},
        {"gauss", "GaussResize(videoclip, 240, 180)", "scale=240:180:flags=gauss", "240x180"},
        {"resize-part", "BilinearResize(videoclip, 160, 120, 40, 30, 80, 60)",
         "crop=80:60:40:30,scale=160:120:flags=bilinear", "160x120"},
        {"resize-edges",
         "BilinearResize(videoclip, 160, 120, src_left=8, src_top=8, src_width=-8, src_height=-8)",
         "crop=144:104:8:8,scale=160:120:flags=bilinear", "160x120"},
        {"rgb24", "ConvertToRGB24(videoclip)", "null", "160x120"},
        {"rgb32", "ConvertToRGB32(videoclip, matrix=\"Rec601\")", "null", "160x120"},
        {"yuy2", "ConvertToYUY2(videoclip)", "null", "160x120"},
        {"yv12", "ConvertToRGB24(videoclip).ConvertToYV12()", "null", "160x120"},
        {"y8", "ConvertToY8(videoclip)", "hue=s=0", "160x120"},
        {"greyscale", "Greyscale(videoclip)", "hue=s=0", "160x120"},
        {"grayscale-rgb", "ConvertToRGB24(videoclip).Grayscale()", "hue=s=0", "160x120"},
        {"invert", "Invert(videoclip)", "negate", "160x120"},
        {"tweak-sat", "Tweak(videoclip, sat=0)", "hue=s=0", "160x120"},
        {"tweak-hue", "Tweak(videoclip, hue=90, sat=1.5, coring=false)", "hue=h=90:s=1.5", "160x120"},
        {"tweak-bright", "Tweak(videoclip, bright=20, coring=false)", "lutyuv=y=val+20", "160x120"},
        {"levels-plain", "Levels(videoclip, 0, 1.0, 255, 0, 255)", "null", "160x120"},
        {"levels-invert", "Levels(videoclip, 0, 1.0, 255, 255, 0, coring=false)", "negate", "160x120"},
        {"levels-gamma", "Levels(videoclip, 0, 2.0, 255, 0, 255, coring=false)",
         "lutyuv=y=255*pow(val/255\\,0.5)", "160x120"},
        {"rgbadjust", "ConvertToRGB32(videoclip).RGBAdjust(r=0.5, bb=20)",
         "format=rgb24,colorchannelmixer=rr=0.5:bb=1,lutrgb=b=val+20", "160x120"},
        {"coloryuv-off", "ColorYUV(videoclip, off_y=-16, off_u=10)", "lutyuv=y=val-16:u=val+10", "160x120"},
        {"coloryuv-gain", "ColorYUV(videoclip, gain_y=256)", "lutyuv=y=2*val", "160x120"},
        {"coloryuv-tv-pc", "ColorYUV(videoclip, levels=\"TV->PC\")",
         "lutyuv=y=(val-16)*255/219:u=(val-128)*255/224+128:v=(val-128)*255/224+128", "160x120"},
        {"stack-h", "StackHorizontal(videoclip, " + again + ".FlipVertical())",
         "split[a][b];[b]vflip[c];[a][c]hstack", "320x120"},
        {"stack-v", "StackVertical(videoclip, " + again + ", " + again + ".Invert())",
         "split=3[a][b][c];[c]negate[d];[a][b][d]vstack=3", "160x360"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = convert(script(QString("picture-%1.avs").arg(c.name), {source}, {c.effect}));
        EXPECT_EQ(Summarize(out).size, c.size);
        // Every picture effect keeps all 50 frames of the two-second source.
        EXPECT_EQ(Probe(out, "stream=nb_frames", "v").toInt(), 50);
        EXPECT_GE(psnr(out, source, c.reference), 40);
    }
}

// The sound's loudness (root mean square of 16-bit mono samples) over a stretch, in seconds.
double loudness(const QString& file, double from, double to) {
    // Decodes the sound as one 16-bit channel at 8000 Hz, so second t is sample t × 8000; a
    // stretch from 0.1 to 0.9 s reads samples 800 to 7199.
    QByteArray pcm;
    if (RunProgramBytes(
            "ffmpeg",
            {"-v", "error", "-i", file, "-map", "0:a", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"},
            &pcm) != 0)
        return -1;
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    double sum = 0;
    qsizetype n = 0;
    // The end is clamped to the decoded sample count, and a stretch with no samples in it gives -1
    // rather than a division by zero.
    for (qsizetype i = qsizetype(from * 8000); i < qMin(count, qsizetype(to * 8000)); ++i, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / n) : -1;
}

TEST_F(EffectsScript, SoundEffects) {
    // A second of a 440 Hz tone at an eighth of full scale, the same in both channels.
    const QString source = path("marked.mp4");
    const QString wav = "WavSource(\"" + path("mono.wav") + "\")"; // 1000 Hz, 22050 a second
    // The loudness of the unchanged clip, the reference every factor is measured against; under
    // 1000 there would be too little to compare.
    const double plain = loudness(convert(script("sound-plain.avs", {source}, {})), 0.1, 0.9);
    ASSERT_GT(plain, 1000);
    // A factor of -1 skips the loudness check, and the default peakDb of 1 skips the peak check.
    // AmplifydB(-6.0206) is 20·log10(0.5), so half the loudness; Amplify(1.0, 0.0) silences the
    // right channel, and after loudness mixes down to one channel that also gives 0.5. A delay of
    // 0.5 s makes 0.05 to 0.45 s silent, factor 0, and 0.55 to 0.95 s as loud as the source.
    const struct {
        const char* name;
        QString effect;
        int channels, rate;
        double from, to, factor; // the loudness over that stretch, against the plain clip's
        double peakDb = 1;       // the highest sample, in dB of full scale, where at most 0
    } cases[] = {
        {"amplify", "Amplify(videoclip, 2.0)", 2, 44100, 0.1, 0.9, 2},
        {"amplify-each", "Amplify(videoclip, 1.0, 0.0)", 2, 44100, 0.1, 0.9, 0.5}, // right silent
        {"amplify-db", "AmplifydB(videoclip, -6.0206)", 2, 44100, 0.1, 0.9, 0.5},
        {"normalize", "Normalize(videoclip)", 2, 44100, 0.1, 0.9, -1, 0},
        {"normalize-half", "Normalize(videoclip, volume=0.5)", 2, 44100, 0.1, 0.9, -1, -6.02},
        {"resample", "ResampleAudio(videoclip, 22050)", 2, 22050, 0.1, 0.9, 1},
        {"ssrc", "SSRC(videoclip, 48000)", 2, 48000, 0.1, 0.9, 1},
        {"mono", "ConvertToMono(videoclip)", 1, 44100, 0.1, 0.9, 1},
        {"get-channel", "GetChannel(videoclip, 2)", 1, 44100, 0.1, 0.9, 1},
        {"get-right", "GetRightChannel(videoclip)", 1, 44100, 0.1, 0.9, 1},
        {"get-channels", "GetChannel(videoclip, 2, 1, 2)", 3, 44100, 0.1, 0.9, 1},
        {"merge", "MergeChannels(videoclip, " + wav + ")", 3, 44100, 0.1, 0.9, -1},
        // The tone in each channel is at 1/8 of full scale less 3 dB, the WAV's at 1/8: the
        // WAV's is as loud as two of them, and half of each makes 0.87 in all.
        {"mix", "MixAudio(videoclip.ConvertToMono(), " + wav + ", 0.5)", 1, 44100, 0.1, 0.9, 0.87},
        {"mix-second", "MixAudio(videoclip.ConvertToMono(), " + wav + ", clip1_factor=0.0, clip2_factor=1.0)",
         1, 44100, 0.1, 0.9, 1.41},
        {"delay", "DelayAudio(videoclip, 0.5)", 2, 44100, 0.05, 0.45, 0},
        {"delay-late", "DelayAudio(videoclip, 0.5)", 2, 44100, 0.55, 0.95, 1},
        {"vbr", "EnsureVBRMP3Sync(videoclip)", 2, 44100, 0.1, 0.9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = convert(script(QString("sound-%1.avs").arg(c.name), {source}, {c.effect}));
        EXPECT_EQ(Probe(out, "stream=channels", "a").toInt(), c.channels);
        EXPECT_EQ(Probe(out, "stream=sample_rate", "a").toInt(), c.rate);
        EXPECT_EQ(Probe(out, "stream=nb_frames", "v").toInt(), 25);
        // The allowance grows with the factor: 0.05 for silence, 0.21 for a factor of 2.
        if (c.factor >= 0) EXPECT_NEAR(loudness(out, c.from, c.to) / plain, c.factor, 0.05 + 0.08 * c.factor);
        if (c.peakDb <= 0) {
            QString none, err;
            // volumedetect writes max_volume into ffmpeg's log on stderr; the offset of 11 skips
            // "max_volume:", and the number runs to the next space.
            RunProgram("ffmpeg", {"-nostats", "-i", out, "-af", "volumedetect", "-f", "null", "-"}, &none,
                       &err);
            const int at = err.indexOf("max_volume:");
            ASSERT_GE(at, 0);
            EXPECT_NEAR(err.mid(at + 11).trimmed().section(' ', 0, 0).toDouble(), c.peakDb, 0.5);
        }
    }
}

// The sources: those that make their clip, and those named after other readers, each with
// the size, rate, length and sound AviSynth's documentation gives it.
TEST_F(EffectsScript, Sources) {
    // An empty size marks a sound-only source, and frames 0 leaves the source probed but not
    // converted. BlankClip's defaults give 640x480 at 24 fps for 10 s; length 10 at 24 fps lasts
    // 10 / 24 s; and Trim(0, 29) of ColorBars keeps 30 frames at 29.97.
    const struct {
        const char* name;
        QString text;
        const char* size;
        double fps, seconds;
        int channels, rate; // 0 channels: no sound
        int frames;         // when converted; 0: only probed
    } cases[] = {
        {"blank", "BlankClip()", "640x480", 24, 10, 1, 44100, 0},
        {"blank-set", "BlankClip(length=50, width=160, height=120, fps=25, audio_rate=22050, channels=2)",
         "160x120", 25, 2, 2, 22050, 50},
        {"blank-pattern", "BlankClip(DirectShowSource(\"moving.mp4\"), length=10)", "160x120", 25, 0.4, 1,
         44100, 10},
        {"blank-no-sound", "BlankClip(10, 64, 48, channels=0)", "64x48", 24, 10 / 24.0, 0, 0, 10},
        {"bars", "ColorBars(320, 240)", "320x240", 29.97, 3600, 2, 48000, 0},
        {"bars-trimmed", "ColorBars(width=160, height=120).Trim(0, 29)", "160x120", 29.97, 30 / 29.97, 2,
         48000, 30},
        {"version", "Version()", "436x80", 24, 10, 0, 0, 240},
        {"image", "ImageSource(\"still.png\", end=24, fps=25)", "96x64", 25, 1, 0, 0, 25},
        {"image-defaults", "ImageSource(\"still.png\")", "96x64", 24, 1001 / 24.0, 0, 0, 0},
        {"avi", "AviSource(\"quiet-then-loud.avi\")", "160x120", 25, 2.04, 1, 44100, 0},
        {"avi-silent", "AviSource(\"quiet-then-loud.avi\", audio=false)", "160x120", 25, 2.04, 0, 0, 0},
        {"ffms", "FFMpegSource2(\"moving.mp4\")", "160x120", 25, 2, 0, 0, 0},
        {"ffms-sound", "FFMpegSource2(\"moving.mp4\", atrack=-1, fpsnum=50)", "160x120", 50, 2, 1, 44100,
         100},
        {"ff-video", "FFVideoSource(source=\"moving.mp4\")", "160x120", 25, 2, 0, 0, 0},
        {"ff-audio", "FFAudioSource(\"mono.wav\")", "", 0, 3, 1, 22050, 0},
        {"lw-video", "LWLibavVideoSource(\"moving.mp4\")", "160x120", 25, 2, 0, 0, 50},
        {"lw-audio",
         "AudioDub(BlankClip(length=25, width=64, height=48, fps=25), LWLibavAudioSource(\"mono.wav\"))",
         "64x48", 25, 1, 1, 22050, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString avs = path(QString("source-%1.avs").arg(c.name));
        QFile f(avs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.toUtf8() + "\n");
        f.close();
        // Each script is probed directly; the sources it names without a directory sit beside it.
        const media::ProbeResult r = media::ProbeMedia(avs.toStdString());
        ASSERT_TRUE(r.ok) << r.errorText;
        // A non-empty expected size means that a video stream must be found.
        EXPECT_EQ(r.hasVideo, *c.size != 0);
        if (r.hasVideo) {
            EXPECT_EQ(QString("%1x%2").arg(r.width).arg(r.height), c.size);
            EXPECT_NEAR(r.fps, c.fps, 0.01);
        }
        EXPECT_NEAR(r.durationSeconds, c.seconds, 0.05);
        EXPECT_EQ(r.hasAudio, c.channels > 0);
        if (c.channels) {
            EXPECT_EQ(r.audioChannels, c.channels);
            EXPECT_EQ(r.sampleRate, c.rate);
        }
        if (c.frames) EXPECT_EQ(Probe(convert(avs), "stream=nb_frames", "v").toInt(), c.frames);
    }
}

TEST_F(EffectsScript, ReverseTurnsTheSoundAroundAtItsOwnLength) {
    // Into the AVI of the general scenario: MPEG-4 picture, MP3 sound.
    const QString avs = script("reverse-sound.avs", {path("quiet-then-loud.avi")}, {"Reverse (videoclip)"});
    // Format 1 writes an AVI, which this test expects to carry MP3 sound.
    const QString out = avs + ".avi";
    const Outcome o = Convert(Settings(avs, out, 1));
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_EQ(Codecs(out, "a"), "mp3");
    // After reversing, the picture and the sound each keep the source's two seconds, within 0.1 s.
    EXPECT_NEAR(Probe(out, "stream=duration", "v").toDouble(), 2.0, 0.1);
    EXPECT_NEAR(Probe(out, "stream=duration", "a").toDouble(), 2.0, 0.1);
    // The tone now comes first.
    EXPECT_GT(loudness(out, 0.1, 0.9), 5000);
    EXPECT_LT(loudness(out, 1.1, 1.9), 300);
}

TEST_F(EffectsScript, AFadeLongerThanTheClipFadesAllOfIt) {
    // The one-second clip is 25 frames; the editor's fade is 100. The white part's brightness
    // at the first, middle and last frame, and the frames there are.
    const struct {
        // A fade of 100 frames over a clip of 25 spreads the ramp over the whole clip, so the
        // white area goes from about 16 to about 226, or back. FadeIn and FadeOut give 26 frames,
        // FadeIn0 25 and FadeOut2 27, so the middle frame, frames / 2, is 13, 12 or 13.
        const char* effect;
        int frames;
        double first, middle, last; // the luma expected, within 30
    } cases[] = {
        {"FadeIn (videoclip, 100, color=0, fps=24.0)", 26, 16, 125, 226},
        {"FadeOut (videoclip, 100)", 26, 235, 125, 16},
        {"FadeIn0 (videoclip, 100)", 25, 16, 125, 226},
        {"FadeOut2 (videoclip, 100)", 27, 235, 125, 16},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        const QString out =
            convert(script(QString("long-fade%1.avs").arg(++n), {path("marked.mp4")}, {c.effect}));
        EXPECT_EQ(Probe(out, "stream=nb_frames", "v").toInt(), c.frames);
        const double expected[3] = {c.first, c.middle, c.last};
        const int at[3] = {0, c.frames / 2, c.frames - 1};
        // The box at x 100 to 299 lies in the white part of marked.mp4, away from the black band.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(MeanLuma(FrameLuma(out, at[i]), 320, 100, 0, 200, 180), expected[i], 30)
                << "frame " << at[i];
    }
}

TEST_F(EffectsScript, SubtitleOnlyInItsFrames) {
    const QString out = convert(script("subtitle.avs", {path("black.mp4")},
                                       {"Subtitle (videoclip, \"Hi, there\", x=20, y=60, size=40, "
                                        "text_color=16777215, first_frame=10, last_frame=19)"}));
    // Counts the pixels brighter than 128 in a whole frame of the black clip, which only the white
    // subtitle can make.
    auto bright = [&](int frame) {
        const QByteArray luma = FrameLuma(out, frame);
        int n = 0;
        for (char b : luma)
            n += static_cast<unsigned char>(b) > 128;
        return n;
    };
    // Frames 5 and 25 lie outside 10 to 19 and must stay wholly dark; frame 15 must hold more than
    // 50 bright pixels.
    EXPECT_EQ(bright(5), 0);
    EXPECT_GT(bright(15), 50);
    EXPECT_EQ(bright(25), 0);
}

TEST_F(EffectsScript, AudioDubTakesTheWavsSound) {
    // Each last line replaces the default return and uses the audio variable that the WavSource
    // effect line assigns.
    for (const char* last : {"return AudioDub(videoclip, audio)", "return AudioDubEx(videoclip, audio)"}) {
        SCOPED_TRACE(last);
        const QString out =
            convert(script(QString(last).contains("Ex") ? "dubex.avs" : "dub.avs", {path("marked.mp4")},
                           {"TurnLeft (videoclip)", "WavSource (\"" + path("mono.wav") + "\")"}, last));
        // The WAV's mono 22050 Hz sound replaces the clip's stereo 44.1 kHz tone.
        EXPECT_EQ(Probe(out, "stream=channels", "a"), "1");
        EXPECT_EQ(Probe(out, "stream=sample_rate", "a"), "22050");
        // The sound lasts as long as the picture, not as the longer WAV.
        EXPECT_NEAR(ProbeDuration(out), 1.0, 0.15);
    }
}

TEST_F(EffectsScript, ProbeTellsTheResult) {
    // Two copies of the one-second clip, joined and turned left: probing the script alone must
    // show 180x320, 2 s at 25 fps, and sound.
    const media::ProbeResult r = media::ProbeMedia(
        script("probe.avs", {path("marked.mp4"), path("marked.mp4")}, {"TurnLeft (videoclip)"})
            .toStdString());
    ASSERT_TRUE(r.ok) << r.errorText;
    EXPECT_EQ(r.width, 180);
    EXPECT_EQ(r.height, 320);
    EXPECT_NEAR(r.durationSeconds, 2.0, 0.1);
    EXPECT_NEAR(r.fps, 25, 0.01);
    EXPECT_TRUE(r.hasAudio);
}

TEST_F(EffectsScript, PathsWithLettersBeyondAscii) {
    // The copy gives a clip name with non-ASCII letters, and the script's own name has one too;
    // script() writes the text as UTF-8.
    QFile::copy(path("marked.mp4"), path("clé été.mp4"));
    const QString out = convert(script("accents é.avs", {path("clé été.mp4")}, {"TurnLeft (videoclip)"}));
    EXPECT_EQ(Summarize(out).size, "180x320");
}

TEST_F(EffectsScript, BadScriptsNameTheirLine) {
    const QString clip = path("marked.mp4");
    // Writes the raw bytes given, with no builder headings and no return line added.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return path(name);
    };
    const QByteArray head = "File1 = Directshowsource(\"" + clip.toUtf8() + "\")\r\nvideoclip = File1\r\n";
    // The numbers at the limits: -2147483649 is one below the 32-bit minimum, 99999999999999999999
    // is beyond a 64-bit integer, and the two 2147483647 borders each fit in 32 bits but together
    // far exceed the 16384-pixel limit. Each error is matched as a substring, so long-line and
    // quoted-path check only part of their text.
    const struct {
        const char* name;
        QByteArray text;
        const char* error;
    } cases[] = {
        {"unknown.avs", head + "\r\nvideoclip = TemporalSoften(videoclip, 4, 4, 8)\r\nreturn videoclip",
         "line 4: unknown function TemporalSoften"},
        {"loop-forever.avs", head + "videoclip = Loop(videoclip)\r\nreturn videoclip",
         "line 3: Loop without a count of times would loop for ever"},
        {"resize-odd.avs", head + "videoclip = BilinearResize(videoclip, 161, 120)\r\nreturn videoclip",
         "line 3: BilinearResize: a 161x120 picture does not fit yuv420p, whose width must be a multiple of "
         "2"},
        {"yv12-odd.avs",
         head +
             "videoclip = ConvertToRGB24(videoclip).Crop(0, 0, 320, 179).ConvertToYV12()\r\nreturn videoclip",
         "line 3: ConvertToYV12: a 320x179 picture does not fit yuv420p, whose height must be a multiple of "
         "2"},
        {"select-too-many.avs", head + "videoclip = SelectEvery(videoclip, 2, 1, 0, 1)\r\nreturn videoclip",
         "line 3: SelectEvery takes at most step_size offsets when they do not rise"},
        {"trim-beyond.avs", head + "videoclip = Trim(videoclip, 100, 0)\r\nreturn videoclip",
         "line 3: Trim's first frame 100 is not among the clip's 25 frames"},
        {"delete-negative.avs", head + "videoclip = DeleteFrame(videoclip, 3, -1)\r\nreturn videoclip",
         "line 3: DeleteFrame: frame -1 is not among the clip's 25 frames"},
        {"rgbadjust-yuv.avs", head + "videoclip = RGBAdjust(videoclip, 2.0)\r\nreturn videoclip",
         "line 3: RGBAdjust needs an RGB picture"},
        {"stack-heights.avs",
         head + "videoclip = StackHorizontal(videoclip, DirectShowSource(\"" + path("black.mp4").toUtf8() +
             "\"))\r\nreturn videoclip",
         "line 3: StackHorizontal: the pictures' heights differ (180 and 100)"},
        {"channel-beyond.avs", head + "videoclip = GetChannel(videoclip, 1, 3)\r\nreturn videoclip",
         "line 3: GetChannel: channel 3 is not among the sound's 2"},
        {"mix-channels.avs",
         head + "videoclip = MixAudio(videoclip, WavSource(\"" + path("mono.wav").toUtf8() +
             "\"))\r\nreturn videoclip",
         "line 3: MixAudio: the clips' channels differ (2 and 1)"},
        {"resample-zero.avs", head + "videoclip = ResampleAudio(videoclip, 0)\r\nreturn videoclip",
         "line 3: ResampleAudio: the rate must be 1000 to 384000"},
        {"blank-odd.avs", "return BlankClip(width=161, pixel_type=\"YV12\")",
         "line 1: BlankClip: a 161x480 picture does not fit yuv420p, whose width must be a multiple of 2"},
        {"image-backwards.avs", "return ImageSource(\"" + path("still.png").toUtf8() + "\", 10, 5)",
         "line 1: ImageSource's end must come after its start"},
        {"assume-zero.avs", head + "videoclip = AssumeFPS(videoclip, 0)\r\nreturn videoclip",
         "line 3: AssumeFPS: fps must be more than 0"},
        {"bracket.avs", head + "videoclip = Crop(videoclip, 0, 0, 0, 0\r\nreturn videoclip",
         "line 3: the closing \")\" is missing"},
        {"quote.avs", "File1 = Directshowsource(\"" + clip.toUtf8() + ")\r\nreturn File1",
         "line 1: a string is not closed"},
        {"missing.avs", "File1 = Directshowsource(\"/no/such/clip.avi\")\r\nreturn File1",
         "line 1: the file /no/such/clip.avi does not exist"},
        {"count.avs", head + "videoclip = Crop(videoclip, 0, 0)\r\nreturn videoclip",
         "line 3: Crop needs its argument width"},
        {"loop.avs", "File1 = Directshowsource(\"" + path("loop.avs").toUtf8() + "\")\r\nreturn File1",
         "line 1: the script reads itself"},
        {"quoted-path.avs", "File1 = Directshowsource(\"a\"b.avi\")\r\nreturn File1", "line 1: "},
        {"crop-large.avs", head + "videoclip = Crop(videoclip, 0, 0, 400, 100)\r\nreturn videoclip",
         "line 3: Crop does not fit in the 320x180 picture"},
        {"count-too-large.avs",
         head + "videoclip = FadeIn(videoclip, 99999999999999999999)\r\nreturn videoclip",
         "line 3: number too large"},
        {"negative-too-large.avs",
         head + "videoclip = Crop(videoclip, -2147483649, 0, 0, 0)\r\nreturn videoclip",
         "line 3: number too large"},
        {"borders-2-62.avs",
         head + "videoclip = AddBorders(videoclip, 4611686018427387904, 0, 0, 0)\r\nreturn videoclip",
         "line 3: number too large"},
        {"borders-sum.avs",
         head + "videoclip = AddBorders(videoclip, 2147483647, 0, 2147483647, 0)\r\nreturn videoclip",
         "line 3: AddBorders makes the picture larger than 16384 pixels"},
        {"fps-too-large.avs",
         "a = WavSource(\"" + path("mono.wav").toUtf8() + "\")\r\nreturn FadeIn(a, 10, fps=1" +
             QByteArray(40, '0') + ".0)",
         "line 2: number too large"},
        {"fps-zero.avs",
         "a = WavSource(\"" + path("mono.wav").toUtf8() + "\")\r\nreturn FadeIn(a, 10, fps=0.0)",
         "line 2: FadeIn: fps must be more than 0"},
        // Cut at the zero byte, the path would name the clip itself.
        {"nul-in-path.avs",
         "File1 = Directshowsource(\"" + clip.toUtf8() + QByteArray("\0.txt", 5) + "\")\r\nreturn File1",
         "line 1: a text holds a NUL character"},
        {"reversed-often.avs",
         head + QByteArray("videoclip = Reverse(videoclip)\r\n").repeated(9) + "return videoclip",
         "line 11: a script may reverse at most 8 times"},
        {"long-line.avs", head + "# " + QByteArray(10 * 1024 * 1024, 'x') + "\r\nreturn videoclip",
         "the script is larger than"},
        {"no-return.avs", head, "the script has no return line"},
        {"text-as-number.avs", head + "videoclip = Blur(videoclip, \"much\")\r\nreturn videoclip",
         "line 3: Blur: amount must be a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const media::ProbeResult r = media::ProbeMedia(write(c.name, c.text).toStdString());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.errorText.find(c.error), std::string::npos) << r.errorText;
        // The converter refuses it with the same reason.
        const Outcome o = Convert(Settings(path(c.name), path(c.name) + ".mp4", 7));
        // Only the refusal itself is checked here; the reason is compared through the probe's
        // error text above.
        EXPECT_FALSE(o.produced);
    }
}

} // namespace
