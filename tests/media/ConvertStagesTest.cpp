// The stages of one conversion running side by side give the same streams as the same
// conversion run stage after stage on one thread: every decoded picture and block of sound
// compared by its checksum.
#include "MediaTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::test;

namespace {

// ffmpeg's checksum of every decoded frame of every stream, with its time and size.
QString FrameChecksums(const QString& file) {
    QString out, err;
    const int rc = RunProgram(QStringLiteral("ffmpeg"),
                              {"-v", "error", "-i", file, "-map", "0", "-f", "framemd5", "-"}, &out, &err);
    if (rc != 0) return QStringLiteral("ffmpeg failed: ") + err;
    QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1Char('#')); });
    return lines.join(QLatin1Char('\n'));
}

TEST(ConvertStages, SideBySideGivesTheSameFramesAsOneThread) {
    QTemporaryDir dir;
    const QString src = dir.filePath("src.mp4");
    ASSERT_TRUE(MakeMedia(src, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=3", "-f",
                                "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2",
                                "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "12", "-c:a", "aac"}));
    const struct {
        const char* name;
        int format;
        int start, length; // seconds; 0 for the whole source
        int videoCodec;    // 1 for the format's default, 3 to copy the picture
    } cases[] = {
        {"avi", 1, 0, 0, 1},  // MPEG-4 and MP3
        {"mp4", 7, 0, 0, 1},  // H.264 and AAC
        {"mp3", 12, 0, 0, 1}, // sound only
        {"avi", 1, 1, 1, 1},  // a range: both chains stop at its end
        {"mp4", 7, 1, 0, 3},  // the picture copied as it is, the sound encoded
    };
    for (const auto& c : cases) {
        const QString tag =
            QStringLiteral("%1-%2-%3-%4").arg(c.name).arg(c.start).arg(c.length).arg(c.videoCodec);
        SCOPED_TRACE(tag.toStdString());
        QString checksums[2];
        for (const bool overlap : {false, true}) {
            const QString dest = dir.filePath(tag + (overlap ? "-overlap." : "-serial.") + c.name);
            ControlProperties p = Settings(src, dest, c.format);
            p.startSeconds = c.start;
            p.lengthSeconds = c.length;
            p.videoCodec = c.videoCodec;
            media::ConvertSettings s = ToMediaSettings(p);
            s.overlapStages = overlap;
            const Outcome o = Convert(s);
            ASSERT_TRUE(o.produced) << o.describe();
            EXPECT_EQ(o.failure(), 0) << o.describe();
            EXPECT_EQ(o.percents.empty() ? -1 : o.percents.back(), 100);
            checksums[overlap] = FrameChecksums(dest);
        }
        EXPECT_FALSE(checksums[0].isEmpty());
        EXPECT_EQ(checksums[0].toStdString(), checksums[1].toStdString());
    }
    EXPECT_TRUE(Leftovers(dir.path()).isEmpty());
}

// The pictures ffprobe decodes from the file's first picture stream, -1 when it cannot read it.
int PictureCount(const QString& file) {
    QString out;
    const int rc = RunProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "default=nw=1:nk=1", file},
                              &out);
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    return rc == 0 && ok ? n : -1;
}

// Every picture of the source reaches the output, the last one too, on either path; with a
// new frame rate the output holds as many pictures as the ffmpeg tool's fps filter gives.
TEST(ConvertStages, KeepsTheLastPicture) {
    QTemporaryDir dir;
    // 47 pictures at 25 fps and 59 at 30: odd counts, and lengths that are not whole seconds.
    const QString at25 = dir.filePath("at25.mp4"), at30 = dir.filePath("at30.mp4");
    ASSERT_TRUE(MakeMedia(at25, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=44100:duration=1.88", "-frames:v", "47",
                                 "-pix_fmt", "yuv420p", "-c:v", "libx264", "-c:a", "aac"}));
    ASSERT_TRUE(MakeMedia(at30, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", "59",
                                 "-pix_fmt", "yuv420p", "-c:v", "libx264"}));
    ASSERT_EQ(PictureCount(at25), 47);
    ASSERT_EQ(PictureCount(at30), 59);
    const struct {
        const char* name;
        const QString& source;
        int format;
        int fpsPreset; // 1 keeps the source's rate
        const char* rate;
    } cases[] = {
        {"avi", at25, 1, 1, nullptr}, // MPEG-4 and MP3
        {"mp4", at25, 7, 1, nullptr}, // H.264 and AAC
        {"flv", at25, 5, 1, nullptr}, // H.264 and AAC
        {"mpg", at25, 2, 1, nullptr}, // MPEG-2 and MP2
        {"mp4", at30, 7, 7, "25"},    // 25 fps PAL from 30
        {"avi", at25, 1, 3, "15"},    // 15 fps Mobile from 25
    };
    for (const auto& c : cases) {
        const QString tag = QStringLiteral("%1-%2-%3").arg(c.name).arg(c.format).arg(c.fpsPreset);
        SCOPED_TRACE(tag.toStdString());
        int expected = PictureCount(c.source);
        if (c.rate) {
            const QString reference = dir.filePath(tag + "-ffmpeg.avi");
            ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-i", c.source, "-vf", QStringLiteral("fps=") + c.rate,
                                  "-c:v", "mpeg4", "-an", reference}),
                      0);
            expected = PictureCount(reference);
        }
        for (const bool overlap : {false, true}) {
            const QString dest = dir.filePath(tag + (overlap ? "-overlap." : "-serial.") + c.name);
            ControlProperties p = Settings(c.source, dest, c.format);
            p.fpsPreset = c.fpsPreset;
            media::ConvertSettings s = ToMediaSettings(p);
            s.overlapStages = overlap;
            const Outcome o = Convert(s);
            ASSERT_TRUE(o.produced) << o.describe();
            EXPECT_EQ(PictureCount(dest), expected) << (overlap ? "side by side" : "one thread");
        }
    }
}

} // namespace
