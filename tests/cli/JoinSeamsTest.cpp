// `reelbatch-cli join` at its seams, read back with ffprobe and ffmpeg's own detectors: the parts
// of one recording come out as long as the recording, with neither silence nor a frozen picture
// where they were cut; items of exact lengths add up exactly; pictures of the output's shape
// fill its frame; a part that does not continue the recording, and a damaged one, are told.
#include "core/files/FileHelpers.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace rb;

namespace {

const char* kMp4 = "Video MP4 - Phones and Tablets";

class JoinSeams : public ::testing::Test {
protected:
    test::TempHome home;
    QString in() { return home.file("in/"); }
    void SetUp() override { QDir().mkpath(home.file("in")); }

    int join(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QString o, e;
        const int rc =
            test::RunProgram(RB_CLI, QStringList{"join", "--overwrite", "yes"} + args, &o, &e, 600000);
        if (out) *out = o;
        if (err) *err = e;
        return rc;
    }
    // Cuts a file into `n` pieces of nearly equal bytes, as `split -n` does.
    QStringList cut(const QString& file, int n) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QStringList parts;
        const qsizetype size = all.size();
        for (int i = 0; i < n; ++i) {
            const qsizetype from = size * i / n, to = size * (i + 1) / n;
            const QString part = file + QStringLiteral(".part%1.").arg(i) + QFileInfo(file).suffix();
            QFile p(part);
            EXPECT_TRUE(p.open(QIODevice::WriteOnly));
            p.write(all.mid(from, to - from));
            parts << part;
        }
        return parts;
    }
    // What ffmpeg's detectors find in a file: silences of more than 50 ms and pictures frozen
    // for more than 100 ms.
    static QString stillSpots(const QString& file) {
        QString out, err;
        test::RunProgram("ffmpeg",
                         {"-hide_banner", "-i", file, "-af", "silencedetect=d=0.05", "-vf",
                          "freezedetect=d=0.1", "-f", "null", "-"},
                         &out, &err);
        QStringList found;
        for (const QString& line : err.split('\n'))
            if (line.contains("silence_start") || line.contains("freeze_start")) found << line.trimmed();
        return found.join("\n");
    }
    static int64_t frames(const QString& file) {
        QString out;
        test::RunProgram("ffprobe",
                         {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "csv=p=0", file},
                         &out);
        return out.trimmed().toLongLong();
    }
};

} // namespace

// A recording of 6 s with a moving picture and a tone, cut into three by bytes, as DVD VOB sets
// and camcorder chunks are: the join lasts the recording to within a frame and has no seam.
TEST_F(JoinSeams, PartsOfOneRecordingJoinAsOne) {
    struct Case {
        const char* file;
        const char* muxer;
    } cases[] = {{"rec.vob", "vob"}, {"rec.ts", "mpegts"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString rec = in() + c.file;
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=6", "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6", "-c:v",
                                     "mpeg2video", "-b:v", "2M", "-c:a", "mp2", "-f", c.muxer},
                                    rec));
        const QStringList parts = cut(rec, 3);
        const QString to = home.file(QStringLiteral("out-") + c.muxer);
        QString out, err;
        ASSERT_EQ(
            join(QStringList{"--scenario", kMp4, "--to", to, "--name", "joined.mp4"} + parts, &out, &err), 0)
            << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains("Read as one: ")) << out.toStdString();
        const QString joined = to + "/joined.mp4";
        EXPECT_NEAR(test::Probe(joined, "format=duration").toDouble(), 6.0, 0.04);
        EXPECT_EQ(frames(joined), 150);
        EXPECT_EQ(stillSpots(joined), QString());
    }
}

// Items of exactly 2 s each: the picture has 100 frames, the sound of a sound-only join has
// exactly the sum of the items' samples, with no silence between them.
TEST_F(JoinSeams, ItemsOfExactLengthsAddUpExactly) {
    const QString a = in() + "a.avi", b = in() + "b.avi";
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f",
                                 "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-c:v",
                                 "mpeg4", "-c:a", "pcm_s16le"},
                                a));
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-f",
                                 "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=2", "-c:v",
                                 "mpeg4", "-c:a", "pcm_s16le"},
                                b));
    QString out, err;
    const QString to = home.file("out");
    ASSERT_EQ(join({"--scenario", kMp4, "--to", to, "--name", "ab.mp4", a, b}, &out, &err), 0)
        << err.toStdString();
    EXPECT_EQ(frames(to + "/ab.mp4"), 100);
    EXPECT_NEAR(test::Probe(to + "/ab.mp4", "stream=duration", "v:0").toDouble(), 4.0, 1e-6);
    EXPECT_EQ(stillSpots(to + "/ab.mp4"), QString());

    const QString w = in() + "w.wav", o = in() + "o.ogg";
    ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"}, w));
    ASSERT_TRUE(test::RunFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=2", "-c:a", "libvorbis"}, o));
    ASSERT_EQ(join({"--scenario", "Audio WAV - Waveform Audio Format", "--to", to, "--name", "wo.wav", w, o},
                   &out, &err),
              0)
        << err.toStdString();
    EXPECT_EQ(test::Probe(to + "/wo.wav", "stream=duration_ts", "a:0").toLongLong(), 4 * 44100);
    EXPECT_EQ(stillSpots(to + "/wo.wav"), QString());
}

// 16:9 pictures of two sizes into a 16:9 output: each is scaled once into the whole frame, with
// no bars (a white picture: cropdetect finds all of the frame lit).
TEST_F(JoinSeams, PicturesOfTheOutputsShapeFillItsFrame) {
    const QString a = in() + "wide1.mp4", b = in() + "wide2.avi";
    ASSERT_TRUE(test::RunFfmpeg(
        {"-f", "lavfi", "-i", "color=c=white:size=640x360:rate=25:duration=1", "-c:v", "libx264"}, a));
    ASSERT_TRUE(test::RunFfmpeg(
        {"-f", "lavfi", "-i", "color=c=white:size=480x270:rate=25:duration=1", "-c:v", "mpeg4"}, b));
    const QString to = home.file("out");
    QString out, err;
    ASSERT_EQ(join({"--scenario", kMp4, "--to", to, "--name", "wide.mp4", a, b}, &out, &err), 0)
        << err.toStdString();
    const QString joined = to + "/wide.mp4";
    const QString size =
        test::Probe(joined, "stream=width", "v:0") + "x" + test::Probe(joined, "stream=height", "v:0");
    QString o, e;
    test::RunProgram(
        "ffmpeg",
        {"-hide_banner", "-i", joined, "-vf", "cropdetect=limit=0.2:round=2:reset=1", "-f", "null", "-"}, &o,
        &e);
    const QRegularExpression crop("crop=(\\d+):(\\d+):(\\d+):(\\d+)");
    int seen = 0;
    for (auto m = crop.globalMatch(e); m.hasNext();) {
        const auto c = m.next();
        EXPECT_EQ(c.captured(1) + "x" + c.captured(2), size) << c.captured(0).toStdString();
        ++seen;
    }
    EXPECT_GE(seen, 40); // cropdetect passes over the first frames
}

// A part that looks like the recording's but whose time jumps is joined as an item of its own,
// and the log says so; a damaged part ends the join naming it, and leaves no output and no
// working files.
TEST_F(JoinSeams, APartThatDoesNotContinueAndADamagedOne) {
    const QString rec = in() + "cam.ts", other = in() + "later.ts";
    const QStringList video{"-f",   "lavfi",      "-i",   "testsrc=size=320x240:rate=25:duration=2",
                            "-f",   "lavfi",      "-i",   "sine=sample_rate=48000:duration=2",
                            "-c:v", "mpeg2video", "-c:a", "mp2"};
    ASSERT_TRUE(test::RunFfmpeg(video + QStringList{"-f", "mpegts"}, rec));
    ASSERT_TRUE(test::RunFfmpeg(video + QStringList{"-output_ts_offset", "100", "-f", "mpegts"}, other));
    const QString to = home.file("out");
    QString out, err;
    ASSERT_EQ(join({"--scenario", kMp4, "--to", to, "--name", "two.mp4", rec, other}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(
        out.contains("Joined as an item of its own: later.ts does not continue the recording of cam.ts"))
        << out.toStdString();
    EXPECT_NEAR(test::Probe(to + "/two.mp4", "format=duration").toDouble(), 4.0, 0.05);

    const QStringList parts = cut(rec, 3);
    WriteTextFile(QString(20000, 'x'), parts[1]); // the middle part is no video at all
    const QString to2 = home.file("out2");
    EXPECT_EQ(join(QStringList{"--scenario", kMp4, "--to", to2, "--name", "bad.mp4"} + parts, &out, &err), 1);
    EXPECT_TRUE(err.contains("Not joined: " + parts[1])) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(to2 + "/bad.mp4"));
    EXPECT_EQ(QDir(to2).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Two program streams each begun at the same time, as a disc's cells start their clocks again:
// asked to read them as one, the join mends the times and plays both in full, without a seam.
// (1.92 s: a whole number of frames of the picture and of MP2 sound both.)
TEST_F(JoinSeams, AskedPartsWhoseTimesStartAgainAreReadAsOne) {
    QStringList parts;
    for (const char* name : {"cell1.vob", "cell2.vob"}) {
        parts << in() + name;
        ASSERT_TRUE(test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=1.92", "-f",
                                     "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.92",
                                     "-c:v", "mpeg2video", "-g", "12", "-c:a", "mp2", "-f", "vob"},
                                    parts.last()));
    }
    const QString to = home.file("out");
    QString out, err;
    ASSERT_EQ(join(QStringList{"--scenario", kMp4, "--to", to, "--name", "cells.mp4", "--as-one"} + parts,
                   &out, &err),
              0)
        << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("Read as one: cell2.vob continues the recording of cell1.vob."))
        << out.toStdString();
    EXPECT_NEAR(test::Probe(to + "/cells.mp4", "format=duration").toDouble(), 3.84, 0.04);
    EXPECT_EQ(frames(to + "/cells.mp4"), 96);
    EXPECT_EQ(stillSpots(to + "/cells.mp4"), QString());
}
