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

} // namespace
