// The CD burner's run on real clips: each item converted by the real conversion control into a
// WAV track, the tracks written by the image drive, the image read back with ffmpeg.
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/capture/WaveFile.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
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
#include <sys/wait.h>
#include <unistd.h>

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
    int row = 0;
    for (const Clip& c : clips) {
        SCOPED_TRACE(c.name);
        const QString track = run.trackFolder() + QString::number(++row) + "-" + QString(c.name) + ".wav";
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
    // The tracks stay, in the run's own folder in tmpcd/, until they are removed.
    EXPECT_TRUE(run.trackFolder().startsWith(dest + "/tmpcd/run-")) << run.trackFolder().toStdString();
    EXPECT_EQ(QDir(run.trackFolder()).entryList(QDir::Files).size(), 3);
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
    EXPECT_EQ(QDir(dest + "/tmpcd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"mine.wav"});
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
        EXPECT_TRUE(log.contains("Cannot add " + run.trackFolder() + "1-bad.avi.wav"));
        EXPECT_EQ(run.leftOut(), QStringList{bad});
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

namespace {
// A CD-format WAV of a tone.
QString MakeTone(const test::TempHome& home, const QString& name, int frequency, double seconds = 4) {
    const QString path = home.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = test::RunFfmpeg(
        {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds),
         "-ac", "2", "-ar", "44100", "-c:a", "pcm_s16le"},
        path);
    return ok ? path : QString();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tones of the image's tracks, from where its cue sheet says each starts, to the nearest 10 Hz.
QList<int> TrackTones(const QString& cue) {
    const QByteArray image = ReadAll(cue.chopped(4) + ".bin");
    QList<int> tones;
    for (const QString& line : QString::fromUtf8(ReadAll(cue)).split("\r\n")) {
        if (!line.startsWith("    INDEX 01 ")) continue;
        const QStringList msf = line.mid(13).split(':');
        const qint64 sector = msf[0].toInt() * 4500 + msf[1].toInt() * 75 + msf[2].toInt();
        tones << qRound(Frequency(image, sector * 2352 + 17640, 3 * 176400) / 10) * 10;
    }
    return tones;
}

} // namespace

TEST_F(BurnMedia, ItemsOfOneNameEachMakeTheirOwnTrack) {
    // Three files that a track name made of the file name alone would make one, converted two at
    // a time.
    items.add(MakeTone(home, "a/song.wav", 300));
    items.add(MakeTone(home, "b/song.wav", 1200));
    items.add(MakeTone(home, "b/Song.WAV", 2000));
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest));
    BurnRun run(port, items, burner);
    port.attach(run);
    run.setItemsAtOnce(2);
    Run(run, dest);

    ASSERT_EQ(run.end(), run::RunEnd::Completed) << log.join('\n').toStdString();
    EXPECT_TRUE(prompt->asked.isEmpty()) << prompt->asked.join('\n').toStdString();
    EXPECT_EQ(QDir(run.trackFolder()).entryList(QDir::Files, QDir::Name),
              (QStringList{"1-song.wav.wav", "2-song.wav.wav", "3-song.wav.wav"}));
    EXPECT_EQ(burner.TrackCount(), 3);
    EXPECT_EQ(TrackTones(burner.lastImagePath()), (QList<int>{300, 1200, 2000}));
    EXPECT_TRUE(run.leftOut().isEmpty());
}

TEST_F(BurnMedia, WhatAKilledRunLeftIsRemovedAndNeverBurnt) {
    const QString dest = home.file("out");
    const pid_t gone = test::GonePid();
    // A killed run's track of another song.wav, its unfinished image files (as this version and
    // an earlier one name them), and files of the user's that only look alike.
    const QString deadRun = dest + QStringLiteral("/tmpcd/run-%1-0").arg(gone);
    ASSERT_TRUE(QDir().mkpath(deadRun));
    ASSERT_TRUE(QFile::copy(MakeTone(home, "old/song.wav", 300), deadRun + "/1-song.wav.wav"));
    const QStringList pending{QStringLiteral(".AudioCD-1.bin.%1-0.part").arg(gone),
                              QStringLiteral(".AudioCD-1.bin.writing-%1").arg(gone)};
    const QStringList mine{"tmpcd/keep.txt", ".notes.writing-soon"};
    for (const QString& name : pending + mine)
        ASSERT_TRUE(WriteTextFile("x", dest + "/" + name));

    items.add(MakeTone(home, "new/song.wav", 1200));
    BurnRun run(port, items, burner);
    port.attach(run);
    Run(run, dest);
    ASSERT_EQ(run.end(), run::RunEnd::Completed) << log.join('\n').toStdString();
    EXPECT_EQ(TrackTones(burner.lastImagePath()), QList<int>{1200});
    EXPECT_FALSE(QDir(deadRun).exists());
    for (const QString& name : pending)
        EXPECT_FALSE(QFile::exists(dest + "/" + name)) << name.toStdString();
    for (const QString& name : mine)
        EXPECT_TRUE(QFile::exists(dest + "/" + name)) << name.toStdString();

    // A second run of the same object: the first one's tracks go as it starts.
    const QString first = run.trackFolder();
    items.rows.clear();
    items.add(MakeTone(home, "third/song.wav", 2000));
    log.clear();
    Run(run, dest);
    ASSERT_EQ(run.end(), run::RunEnd::Completed) << log.join('\n').toStdString();
    EXPECT_FALSE(QDir(first).exists());
    EXPECT_EQ(TrackTones(burner.lastImagePath()), QList<int>{2000});
    run.RemoveTrackFiles();
    EXPECT_EQ(QDir(dest + "/tmpcd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"keep.txt"});
}

TEST_F(BurnMedia, ASourceWithTheLongestNameBurns) {
    // 255 bytes, two-byte characters up to the extension: the track's name is cut between them.
    const QString name = QString(125, QChar(0xE9)) + "x.wav";
    ASSERT_EQ(QFile::encodeName(name).size(), 255);
    items.add(MakeTone(home, name, 660));
    const QString dest = home.file("out");
    ASSERT_TRUE(QDir().mkpath(dest));
    BurnRun run(port, items, burner);
    port.attach(run);
    Run(run, dest);
    ASSERT_EQ(run.end(), run::RunEnd::Completed) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("Cannot").isEmpty()) << log.join('\n').toStdString();
    const QStringList tracks = QDir(run.trackFolder()).entryList(QDir::Files);
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(QFile::encodeName(tracks[0]).size(), 254);
    EXPECT_EQ(tracks[0], "1-" + QString(124, QChar(0xE9)) + ".wav");
    EXPECT_EQ(TrackTones(burner.lastImagePath()), QList<int>{660});
}
