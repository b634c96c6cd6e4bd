// The picture as the output shows it: a phone's rotation applied, and the picture's shape kept
// inside the fixed frames of the shipped scenarios, with black bars around it.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

class ConvertPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // White pictures, so that the picture is the bright part of an output frame.
        auto white = [](const QString& name, const char* size) {
            return MakeMedia(path(name), {"-f", "lavfi", "-i",
                                          QString("color=white:size=%1:rate=25:duration=0.4").arg(size),
                                          "-pix_fmt", "yuv420p", "-c:v", "libx264"});
        };
        ASSERT_TRUE(white("wide.mp4", "320x180"));
        ASSERT_TRUE(white("portrait.mp4", "180x320"));
        // As a phone records upright: a wide picture that its display matrix turns a quarter.
        ASSERT_TRUE(MakeMedia(path("rotated.mp4"),
                              {"-i", path("wide.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90"}));
        // A wide picture whose left quarter is black, to tell which way it was turned.
        ASSERT_TRUE(MakeMedia(path("marked.mp4"),
                              {"-f", "lavfi", "-i", "color=white:size=320x180:rate=25:duration=0.4", "-vf",
                               "drawbox=x=0:y=0:w=80:h=180:color=black:t=fill", "-pix_fmt", "yuv420p", "-c:v",
                               "libx264"}));
        ASSERT_TRUE(MakeMedia(path("marked-rotated.mp4"),
                              {"-i", path("marked.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90"}));
        ASSERT_EQ(ProbeText(path("rotated.mp4"), "stream_side_data=rotation", "v"), "90");
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ConvertPicture::s_dir = nullptr;

double ratioValue(const QString& text) { // "16:9" or "16/9"
    const QStringList parts = text.split(QRegularExpression("[:/]"));
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

// The bright part of a frame: where the picture is.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1; // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};
Box brightBox(const QByteArray& luma, int width, int height) {
    Box b;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (uchar(luma[y * width + x]) > 128) {
                if (b.left < 0 || x < b.left) b.left = x;
                if (x > b.right) b.right = x;
                if (b.top < 0) b.top = y;
                b.bottom = y;
            }
    return b;
}

TEST_F(ConvertPicture, FixedFramesKeepThePictureShape) {
    struct Scenario {
        const char* name;
        int format, codec, resolution, aspect;
        const char* size;
        const char* dar;
    };
    const Scenario mp4Phones{"phones", 7, 12, 14, 8, "480\n272", "16:9"}; // MPEG-4 Simple, 480x272
    const Scenario mobile3gp{"mobile", 9, 8, 4, 1, "176\n144", "11:9"};   // H.263, QCIF, square pixels
    const Scenario dvdPal{"dvd", 2, 7, 17, 4, "704\n576", "4:3"};         // MPEG-2, 704x576 at 4:3
    // H.263 knows five frame sizes: the source's size becomes the nearest, its shape stays.
    const Scenario h263Same{"h263same", 9, 8, 2, 1, "352\n288", "11:9"};
    const Scenario dvdWide{"dvdwide", 2, 7, 20, 1, "720\n480", "16:9"}; // MPEG-2, the wide DVD frame
    const struct {
        Scenario scenario;
        const char* source;
        double shown; // the source's shape as players show it
    } cases[] = {
        {mp4Phones, "wide.mp4", 16.0 / 9},     {mp4Phones, "portrait.mp4", 9.0 / 16},
        {mp4Phones, "rotated.mp4", 9.0 / 16},  {mobile3gp, "wide.mp4", 16.0 / 9},
        {mobile3gp, "portrait.mp4", 9.0 / 16}, {mobile3gp, "rotated.mp4", 9.0 / 16},
        {dvdPal, "wide.mp4", 16.0 / 9},        {dvdPal, "portrait.mp4", 9.0 / 16},
        {dvdPal, "rotated.mp4", 9.0 / 16},     {dvdWide, "portrait.mp4", 9.0 / 16},
        {h263Same, "portrait.mp4", 9.0 / 16},
    };
    for (const auto& c : cases) {
        const QString out =
            path(QString(c.scenario.name) + "-" + c.source + (c.scenario.format == 2 ? ".mpeg" : ".out"));
        SCOPED_TRACE(out.toStdString());
        auto s = Settings(path(c.source), out, c.scenario.format);
        s.videoCodec = c.scenario.codec;
        s.videoResolution = c.scenario.resolution;
        s.videoAspect = c.scenario.aspect;
        const Outcome o = Convert(s);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(o.failure(), 0) << o.describe();
        // The frame has the size and aspect the scenario names...
        const QStringList p =
            ProbeText(out, "stream=width,height,sample_aspect_ratio,display_aspect_ratio", "v").split('\n');
        ASSERT_EQ(p.size(), 4);
        EXPECT_EQ(p[0] + "\n" + p[1], c.scenario.size);
        EXPECT_EQ(p[3], c.scenario.dar);
        // ... and the picture inside it keeps its own shape, centred between black bars.
        const int w = p[0].toInt(), h = p[1].toInt();
        const double sar = ratioValue(p[2]);
        const QByteArray luma = FirstFrameLuma(out);
        ASSERT_EQ(luma.size(), w * h);
        const Box b = brightBox(luma, w, h);
        ASSERT_GT(b.width(), 0);
        EXPECT_NEAR(b.width() * sar / b.height() / c.shown, 1.0, 0.05)
            << "picture " << b.width() << "x" << b.height() << " at " << sar;
        EXPECT_LE(std::abs(b.left - (w - 1 - b.right)), 3);
        EXPECT_LE(std::abs(b.top - (h - 1 - b.bottom)), 3);
        // The picture meets the frame's edges on one side at least: it is as large as it fits.
        EXPECT_TRUE(b.width() >= w - 3 || b.height() >= h - 3);
    }
}

TEST_F(ConvertPicture, RotationIsAppliedAsPlayersShowIt) {
    // Re-encoded with the source's size: the frame stands upright and shows what a player
    // shows of the source (ffmpeg turns it by the display matrix when decoding).
    const Outcome o = Convert(Settings(path("marked-rotated.mp4"), path("upright.avi"), 1));
    ASSERT_TRUE(o.produced) << o.describe();
    EXPECT_FALSE(o.warned()) << o.describe();
    EXPECT_EQ(ProbeText(path("upright.avi"), "stream=width,height", "v"), "180\n320");
    const QByteArray expected = FirstFrameLuma(path("marked-rotated.mp4"));
    const QByteArray got = FirstFrameLuma(path("upright.avi"));
    ASSERT_EQ(expected.size(), 180 * 320);
    ASSERT_EQ(got.size(), expected.size());
    int differing = 0;
    for (int i = 0; i < got.size(); ++i)
        if (std::abs(int(uchar(got[i])) - int(uchar(expected[i]))) > 64) ++differing;
    EXPECT_LT(differing, got.size() / 100);
    EXPECT_EQ(ProbeText(path("upright.avi"), "stream_side_data=rotation", "v"), "");

    // A copied stream keeps its rotation as the display matrix, where the container has one.
    auto copy = Settings(path("marked-rotated.mp4"), path("copy.mp4"), 7);
    copy.videoCodec = 3; // Same Video Codec
    Outcome c = Convert(copy);
    ASSERT_TRUE(c.produced) << c.describe();
    EXPECT_FALSE(c.warned()) << c.describe();
    EXPECT_EQ(ProbeText(path("copy.mp4"), "stream=width,height", "v"), "320\n180");
    EXPECT_EQ(ProbeText(path("copy.mp4"), "stream_side_data=rotation", "v"), "90");
    EXPECT_EQ(FirstFrameLuma(path("copy.mp4")), expected);

    // AVI has no place for it: copied all the same, with a warning that it plays turned.
    copy.destinationFile = path("copy.avi").toStdString();
    copy.outputFormat = 1;
    c = Convert(copy);
    ASSERT_TRUE(c.produced) << c.describe();
    EXPECT_NE(c.text(media::kAdjusted).find("cannot keep its rotation"), std::string::npos) << c.describe();
}

} // namespace
