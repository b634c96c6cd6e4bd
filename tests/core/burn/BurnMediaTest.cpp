// The CD burner's run on real clips: each item converted by the real conversion control into a
// WAV track, the tracks written by the image drive, the image read back with ffmpeg.
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/capture/WaveFile.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Prompt.h"
#include "media/burn/BurnDrive.h"
#include "support/ScriptedConvertPort.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace rb;

namespace {

struct Clip {
    const char* name;
    double seconds;
    int frequency;
    int rate, channels; // of the clip's sound
};

// A small video clip with a tone.
QString MakeSource(const test::TempHome& home, const Clip& c) {
    const QString path = home.file(c.name);
    const QString d = QString::number(c.seconds);
    const bool ok = test::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=" + d, "-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(c.frequency).arg(c.rate).arg(d),
         "-ac", QString::number(c.channels), "-c:v", "mpeg4", "-c:a", "pcm_s16le"},
        path);
    return ok ? path : QString();
}

// The clip's sound as ffmpeg makes CD audio of it: raw 16-bit stereo at 44.1 kHz.
QByteArray CdSoundOf(const test::TempHome& home, const QString& clip) {
    const QString raw = home.file(QFileInfo(clip).fileName() + ".raw");
    if (!test::RunFfmpeg({"-i", clip, "-vn", "-f", "s16le", "-ac", "2", "-ar", "44100"}, raw)) return {};
    QFile f(raw);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The main frequency of the left channel of 16-bit stereo sound, from its zero crossings.
double Frequency(const QByteArray& pcm, qint64 from, qint64 bytes) {
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData() + from);
    const qint64 frames = bytes / 4;
    int crossings = 0;
    for (qint64 i = 1; i < frames; ++i)
        if ((s[2 * (i - 1)] < 0) != (s[2 * i] < 0)) ++crossings;
    return crossings / 2.0 / (double(frames) / 44100);
}

QString Msf(qint64 sector) {
    return QStringLiteral("%1:%2:%3")
        .arg(sector / 4500, 2, 10, QLatin1Char('0'))
        .arg(sector / 75 % 60, 2, 10, QLatin1Char('0'))
        .arg(sector % 75, 2, 10, QLatin1Char('0'));
}

QString Tail(const QString& logLine) {
    return logLine.section(QLatin1Char(':'), 3); // after the date and "HH:mm:ss:"
}

class BurnMedia : public ::testing::Test {
protected:
    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    cVideo video;
    cVideoPort port{video};
    cAudioBurner burner{std::vector<std::unique_ptr<media::burn::BurnDrive>>{}};
    test::ScriptedItems items;
    QStringList log, current, total;

    void SetUp() override {
        PrepareDataFolders();
        SetPromptService(prompt);
    }
    void TearDown() override { SetPromptService(nullptr); }

    void Run(BurnRun& run, const QString& dest) {
        QObject::connect(&run, &BurnRun::logLine, [this](const QString& l) { log << Tail(l); });
        QObject::connect(&run, &BurnRun::currentLabel, [this](const QString& l) { current << l; });
        QObject::connect(&run, &BurnRun::totalLabel, [this](const QString& l) { total << l; });
        burner.setImageFolder(dest);
        BurnSettings settings;
        settings.tempFolder = BurnTempFolder(dest);
        settings.drive = burner.ImageDrive();
        ASSERT_TRUE(run.Start(settings));
        QEventLoop loop;
        QObject::connect(&run, &BurnRun::finished, &loop, &QEventLoop::quit);
        if (run.isRunning()) loop.exec();
    }
};

} // namespace

TEST_F(BurnMedia, ThreeItemsMakeAnImageOfTheirSound) {
    const Clip clips[] = {
        {"short.avi", 2.5, 440, 22050, 1}, {"three.avi", 3, 880, 48000, 2}, {"seven.avi", 7, 1320, 44100, 2}};
    for (const Clip& c : clips) {
        const QString src = MakeSource(home, c);
        ASSERT_FALSE(src.isEmpty()) << c.name;
        items.add(src);
    }
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest));
    BurnRun run(port, items, burner);
    port.attach(run);
    Run(run, dest);

    ASSERT_EQ(run.end(), run::RunEnd::Completed) << log.join('\n').toStdString();
    EXPECT_TRUE(run.burnStarted());
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('\n').toStdString();

    // The track files: CD sound, each as long as its item.
    const QString cue = burner.lastImagePath();
    ASSERT_FALSE(cue.isEmpty());
    QFile bin(cue.chopped(4) + ".bin");
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const QByteArray image = bin.readAll();
    QList<qint64> starts;
    qint64 sectors = 0;
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.name);
        const QString track = dest + "/tmpcd/" + QString(c.name) + ".wav";
        EXPECT_EQ(test::Probe(track, "stream=codec_name,sample_rate,channels", "a:0"), "pcm_s16le\n44100\n2");
        const WaveInfo info = ReadWaveInfo(track);
        ASSERT_TRUE(info.ok());
        const QByteArray expected = CdSoundOf(home, home.file(c.name));
        EXPECT_NEAR(double(info.dataBytes), double(expected.size()), 0.02 * 176400);
        const qint64 own = media::burn::TrackSectors(info.dataBytes);
        EXPECT_EQ(own, c.seconds < 4 ? 300 : qint64(c.seconds * 75));
        starts << sectors;

        // The sound in the image is the item's tone, from the track's first sector on.
        const qint64 at = sectors * 2352;
        const qint64 stretch = qint64(c.seconds * 0.6) * 176400;
        EXPECT_NEAR(Frequency(image, at + 17640, stretch), c.frequency, c.frequency * 0.01);
        EXPECT_NEAR(Frequency(expected, 17640, stretch), c.frequency, c.frequency * 0.01);
        // A short track goes on in silence to four seconds.
        if (c.seconds < 4) {
            const QByteArray pad =
                image.mid(at + info.dataBytes + 2352, (own * 2352) - info.dataBytes - 2352);
            EXPECT_EQ(pad.count('\0'), pad.size());
        }
        sectors += own;
    }
    EXPECT_EQ(image.size(), sectors * 2352);

    // The cue sheet names the .bin and each track's start.
    QFile sheet(cue);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(sheet.readAll()).split("\r\n", Qt::SkipEmptyParts);
    QStringList expectedLines{"FILE \"" + QFileInfo(bin.fileName()).fileName() + "\" BINARY"};
    for (int i = 0; i < 3; ++i)
        expectedLines << QStringLiteral("  TRACK 0%1 AUDIO").arg(i + 1) << "    INDEX 01 " + Msf(starts[i]);
    EXPECT_EQ(lines, expectedLines);

    // The burner's stages in the log, in order; the short tracks said.
    QStringList stages;
    for (const QString& l : log)
        if (l.endsWith("track...") || l.endsWith("session...") || l == "Finished.") stages << l;
    const QStringList perTrack{"Caching track...", "Writing track...", "Closing track..."};
    EXPECT_EQ(stages, perTrack + perTrack + perTrack + QStringList({"Closing session...", "Finished."}));
    EXPECT_EQ(log.filter("shorter than four seconds").size(), 2);
    EXPECT_TRUE(log.filter("Cannot add").isEmpty());
    EXPECT_EQ(current.filter("Files: "), (QStringList{"Files: 1/3", "Files: 2/3", "Files: 3/3"}));
    EXPECT_TRUE(total.contains("Burning... please wait."));
    // The tracks stay until the window closes.
    EXPECT_EQ(run.madeFiles().size(), 3);
    run.RemoveTrackFiles();
    EXPECT_FALSE(QDir(dest + "/tmpcd").exists());
}

TEST_F(BurnMedia, AbortWhileConvertingRemovesOnlyItsTracksAndBurnsNothing) {
    for (const Clip& c : {Clip{"one.avi", 3, 440, 44100, 2}, Clip{"two.avi", 3, 880, 44100, 2}})
        items.add(MakeSource(home, c));
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest + "/tmpcd"));
    // The user's own file in the temporary folder.
    QFile mine(dest + "/tmpcd/mine.wav");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    BurnRun run(port, items, burner);
    port.attach(run);
    // Once the first track is made, the second conversion is aborted.
    QObject::connect(&run, &BurnRun::logLine, &run, [&run](const QString& l) {
        if (l.contains("two.avi") && l.contains("Opening")) run.AbortNow();
    });
    Run(run, dest);

    EXPECT_EQ(run.end(), run::RunEnd::Aborted);
    EXPECT_FALSE(run.burnStarted());
    EXPECT_EQ(QDir(dest + "/tmpcd").entryList(QDir::Files | QDir::Hidden), QStringList{"mine.wav"});
    EXPECT_TRUE(QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(burner.lastImagePath().isEmpty());
}

TEST_F(BurnMedia, AnItemThatFailsIsLeftOutAndNoTrackIsNothingToBurn) {
    const QString bad = home.file("bad.avi");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no media here");
    f.close();
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest));
    {
        items.add(bad);
        items.add(MakeSource(home, {"good.avi", 1, 440, 44100, 2}));
        BurnRun run(port, items, burner);
        port.attach(run);
        Run(run, dest);
        EXPECT_EQ(run.end(), run::RunEnd::Completed);
        EXPECT_EQ(log.filter("Cannot add ").size(), 1);
        EXPECT_TRUE(log.contains("Cannot add " + dest + "/tmpcd/bad.avi.wav"));
        EXPECT_EQ(burner.TrackCount(), 1);
        EXPECT_EQ(QFileInfo(burner.lastImagePath().chopped(4) + ".bin").size(), 300 * 2352);
        run.RemoveTrackFiles();
    }
    {
        items.rows.removeLast();
        log.clear();
        BurnRun run(port, items, burner);
        port.attach(run);
        Run(run, dest);
        EXPECT_EQ(run.end(), run::RunEnd::Failed);
        EXPECT_FALSE(run.burnStarted());
        // The source's error box, then the refusal.
        ASSERT_FALSE(prompt->asked.isEmpty());
        EXPECT_EQ(prompt->asked.last(), "Nothing to burn.");
    }
}

TEST_F(BurnMedia, MoreThanACdHoldsIsAskedBeforeConverting) {
    // 100 items of a minute each: too many tracks, and more than 80 minutes.
    for (int i = 0; i < 100; ++i)
        items.add(home.file(QStringLiteral("c%1.avi").arg(i)), {{"Time", "00:01:00"}});
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest));
    BurnRun run(port, items, burner);
    port.attach(run);
    BurnSettings settings;
    settings.tempFolder = BurnTempFolder(dest);
    settings.drive = burner.ImageDrive();
    prompt->push(PromptAnswer::No);
    EXPECT_FALSE(run.Start(settings));
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_TRUE(prompt->asked[0].contains("at most 99 tracks"));
    EXPECT_TRUE(prompt->asked[0].contains("1:40:00"));
    EXPECT_FALSE(run.isRunning());
    EXPECT_FALSE(QDir(dest + "/tmpcd").exists());
}
