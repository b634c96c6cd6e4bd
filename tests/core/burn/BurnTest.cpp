// The burner component: the texts it shows (the disc states are the media layer's), the tracks it takes, the
// image drive's events and its failures, and libburn's scan on a machine without a CD writer.
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "media/burn/BurnDrive.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace rb;

namespace {

// Hands the burner an empty list of drives instead of scanning with libburn, so these tests touch
// no real writer and burn only to the drive that ImageDrive() names.
std::unique_ptr<cAudioBurner> ImageOnly() {
    return std::make_unique<cAudioBurner>(std::vector<std::unique_ptr<media::burn::BurnDrive>>{});
}

// A WAV of `seconds` of a sine in the given format, made by ffmpeg.
QString MakeWav(const test::TempHome& home, const QString& name, double seconds, int rate = 44100,
                int channels = 2, const char* codec = "pcm_s16le") {
    // The lavfi sine source sets the rate and length, while -ac and -c:a fix the channel count and
    // sample encoding, so one helper can make each format the track test needs.
    const QString path = home.file(name);
    const bool ok = test::RunFfmpeg(
        {"-f", "lavfi", "-i",
         QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds), "-ac",
         QString::number(channels), "-c:a", codec},
        path);
    // An empty path means ffmpeg failed, and callers check for that with ASSERT before using the
    // file.
    return ok ? path : QString();
}

} // namespace

TEST(BurnerTexts, SpeedsCapacityAndSectors) {
    // One speed step is 176 KB/s and the multiple is truncated: 1411/176 is about 8.02, giving 8x,
    // and 7056/176 is about 40.09, giving 40x.
    EXPECT_EQ(cAudioBurner::SpeedEntry(1411), "1411 KB/s (8x)");
    EXPECT_EQ(cAudioBurner::SpeedEntry(176), "176 KB/s (1x)");
    EXPECT_EQ(cAudioBurner::SpeedEntry(7056), "7056 KB/s (40x)");
    EXPECT_EQ(cAudioBurner::CapacityMinutes(80LL * 60 * 153535), "80 Min");
    // Whole minutes, halves to even.
    EXPECT_EQ(cAudioBurner::CapacityMinutes(150LL * 153535), "2 Min");
    // The capacity counts 153535 units per second, so 150*153535 is 2.5 minutes and 90*153535 is
    // 1.5 minutes, and both round to the even 2.
    EXPECT_EQ(cAudioBurner::CapacityMinutes(90LL * 153535), "2 Min");
    EXPECT_EQ(cAudioBurner::CapacityMinutes(0), "0 Min");

    using media::burn::TrackSectors;
    // A sector holds 2352 bytes, a partial sector counts as whole, and 300 sectors is the least: 0
    // bytes and 2352*300-1 bytes both give 300, and one byte past 300 sectors gives 301.
    EXPECT_EQ(TrackSectors(0), 300);
    EXPECT_EQ(TrackSectors(2352 * 300 - 1), 300);
    EXPECT_EQ(TrackSectors(2352 * 300 + 1), 301);
    EXPECT_EQ(TrackSectors(2352 * 1000), 1000);
}

TEST(BurnerTexts, TooMuchForACd) {
    // An empty text means no warning: 99 tracks with a length equal to the capacity still fit, and
    // a capacity of 0 turns off the length check.
    EXPECT_EQ(BurnRun::TooMuchForCd(99, 4800, 4800), "");
    EXPECT_EQ(BurnRun::TooMuchForCd(3, 600, 0), ""); // no disc to measure
    EXPECT_TRUE(BurnRun::TooMuchForCd(100, 600, 4800).contains("at most 99 tracks"));
    // Being one second over 4800 is shown as the total length, 4801 s as 1:20:01, and the text
    // ends in a question so the caller can let the user go on.
    const QString longer = BurnRun::TooMuchForCd(3, 4801, 4800);
    EXPECT_TRUE(longer.contains("1:20:01")) << longer.toStdString();
    EXPECT_TRUE(longer.endsWith("Burn anyway?"));
}

TEST(BurnerDrives, LibburnScanFindsNoWriterHereAndTheImageDriveIsLast) {
    std::string error;
    // The scan must leave the error empty even when it finds no writer.
    const auto writers = media::burn::ScanCdWriters(&error);
    EXPECT_TRUE(error.empty()) << error;
    // This machine has no CD writer; where one is, it comes before the image drive.
    cAudioBurner burner;
    // Drives are numbered from 1 with the image drive last, so its number equals DriveCount() and
    // the number after it is out of range, giving an empty name and "No drive.".
    ASSERT_EQ(burner.DriveCount(), int(writers.size()) + 1);
    const int image = burner.DriveCount();
    EXPECT_EQ(burner.DriveName(image), "Disc image (BIN/CUE)");
    EXPECT_EQ(burner.DiskState(image), "");
    // The image drive has no disc to read, so it reports a fixed 80-minute capacity, no state text
    // and no speed choices.
    EXPECT_EQ(burner.DiskCapacity(image), 80LL * 60 * 153535);
    EXPECT_EQ(burner.DiskSize(image), 703);
    EXPECT_EQ(burner.SpeedCount(image), 0);
    EXPECT_EQ(burner.DriveName(image + 1), "");
    EXPECT_EQ(burner.DiskState(image + 1), "No drive.");
    burner.Release();
}

TEST(BurnerTracks, OnlyCdSoundIsTaken) {
    test::TempHome home;
    const struct {
        const char* name;
        int rate, channels;
        const char* codec;
        bool taken;
    } cases[] = {
        {"cd.wav", 44100, 2, "pcm_s16le", true},     {"dvd.wav", 48000, 2, "pcm_s16le", false},
        {"mono.wav", 44100, 1, "pcm_s16le", false},  {"eight.wav", 44100, 2, "pcm_u8", false},
        {"float.wav", 44100, 2, "pcm_f32le", false},
    };
    auto burner = ImageOnly();
    int taken = 0;
    for (const auto& c : cases) {
        const QString wav = MakeWav(home, c.name, 1, c.rate, c.channels, c.codec);
        ASSERT_FALSE(wav.isEmpty()) << c.name;
        // AddTrack returns whether the file was taken; a refused file adds nothing to the count
        // checked below.
        EXPECT_EQ(burner->AddTrack(wav), c.taken) << c.name;
        taken += c.taken;
    }
    EXPECT_FALSE(burner->AddTrack(home.file("missing.wav")));
    QFile text(home.file("text.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a wave file at all, only words");
    text.close();
    EXPECT_FALSE(burner->AddTrack(text.fileName()));
    EXPECT_EQ(burner->TrackCount(), taken);
    burner->ClearTracks();
    EXPECT_EQ(burner->TrackCount(), 0);
    // With the list cleared, Burn returns false at once instead of starting a run.
    EXPECT_FALSE(burner->Burn(65535, burner->ImageDrive())); // nothing to burn
}

namespace {
// Records the component's signals in the order they come.
struct EventLog {
    // Repeated progress reports fold into one "progress" entry, so events lists the stages in
    // order; tracks gets the track number of each report that reaches 100 percent.
    QStringList events;
    QList<int> tracks;
    void attach(cAudioBurner& b, QEventLoop& loop) {
        QObject::connect(&b, &cAudioBurner::TrackCaching, [this] { events << "caching"; });
        QObject::connect(&b, &cAudioBurner::TrackWriting, [this] { events << "writing"; });
        QObject::connect(&b, &cAudioBurner::TrackClosing, [this] { events << "closing"; });
        QObject::connect(&b, &cAudioBurner::DiscClosing, [this] { events << "disc"; });
        QObject::connect(&b, &cAudioBurner::BurnProgress, [this](int percent, int track) {
            if (events.isEmpty() || events.last() != "progress") events << "progress";
            if (percent == 100) tracks << track;
        });
        // The done and the error signals both quit the loop, so loop.exec() returns however the
        // run ends.
        QObject::connect(&b, &cAudioBurner::BurnDone, [this, &loop] {
            events << "done";
            loop.quit();
        });
        QObject::connect(&b, &cAudioBurner::BurnError, [this, &loop](int code, const QString& text) {
            events << QStringLiteral("error %1 %2").arg(code).arg(text);
            loop.quit();
        });
    }
};
} // namespace

TEST(BurnerImage, EventsComeInTheOrderOfTheStages) {
    test::TempHome home;
    auto burner = ImageOnly();
    burner->setImageFolder(home.path());
    ASSERT_TRUE(burner->AddTrack(MakeWav(home, "a.wav", 1)));
    ASSERT_TRUE(burner->AddTrack(MakeWav(home, "b.wav", 5)));
    QEventLoop loop;
    EventLog log;
    log.attach(*burner, loop);
    // Burn returns while the run is still going, so the log has to be attached first, and the
    // signals only arrive while loop.exec() runs.
    ASSERT_TRUE(burner->Burn(65535, burner->ImageDrive()));
    EXPECT_TRUE(burner->isBurning());
    loop.exec();
    const QStringList perTrack{"caching", "writing", "progress", "closing"};
    // Each track goes through all four stages before the next one starts, and the disc is closed
    // once, after the last track; tracks reach 100 percent as 1 and 2.
    EXPECT_EQ(log.events, perTrack + perTrack + QStringList({"disc", "done"}));
    EXPECT_EQ(log.tracks, (QList<int>{1, 2}));
    // The image is a cue sheet with a .bin of the same base name beside it (chopped(4) drops
    // ".cue"); when only a folder is set, the name starts with AudioCD-.
    const QString cue = burner->lastImagePath();
    EXPECT_TRUE(QFileInfo(cue).fileName().startsWith("AudioCD-")) << cue.toStdString();
    EXPECT_EQ(QFileInfo(cue).absolutePath(), QFileInfo(home.path()).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(cue.chopped(4) + ".bin"));
}

TEST(BurnerImage, AFullDiskLeavesNoImageBehind) {
    test::TempHome home;
    const QString out = home.file("out");
    ASSERT_TRUE(QDir().mkpath(out));
    auto burner = ImageOnly();
    burner->setImagePath(out + "/disc.cue");
    ASSERT_TRUE(burner->AddTrack(MakeWav(home, "a.wav", 6)));
    ASSERT_TRUE(burner->AddTrack(MakeWav(home, "b.wav", 6)));
    // A write limit the image outgrows: the second track does not fit.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 1500 KiB is 1,536,000 bytes, and each 6-second track is 6*176400 = 1,058,400 bytes, so the
    // first track fits and the second crosses the limit.
    small.rlim_cur = 1500 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QEventLoop loop;
    EventLog log;
    log.attach(*burner, loop);
    ASSERT_TRUE(burner->Burn(65535, burner->ImageDrive()));
    loop.exec();
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_FALSE(log.events.isEmpty());
    // The error carries the system's code and text for a file over the size limit, and it names
    // disc.bin, the data file beside the given cue path.
    EXPECT_EQ(log.events.last(), "error 27 Cannot write the disc image " + out + "/disc.bin: File too large");
    EXPECT_FALSE(log.events.contains("done"));
    // Hidden files are listed too, so no partial cue, bin or hidden working file may remain.
    EXPECT_TRUE(QDir(out).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(out).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString();
}
