// The WAV writer and reader: the format record, a header that stays true while the file grows
// (and after a full disk), and the header reader on files that are not whole WAV files.
#include "core/capture/WaveFile.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace rb;

namespace {

// Builds 16-bit little-endian samples at amplitude 8000 with the same value on every channel,
// interleaved, so the result is samples*channels*2 bytes long.
QByteArray sine16(int samples, int rate, int channels) {
    QByteArray b;
    for (int i = 0; i < samples; ++i) {
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440 * i / double(rate)));
        for (int c = 0; c < channels; ++c)
            b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    return b;
}

// ffprobe's text is read as a number, and anything that does not parse becomes 0.
double probedSeconds(const QString& path) {
    return test::Probe(path, "format=duration").toDouble();
}

} // namespace

// In each case blockAlign is channels*bits/8 and avgBytesPerSec is rate*blockAlign; for 16-bit
// stereo at 44100 Hz that is 4 and 176400.
TEST(WaveFormatRecord, FromTheRecordersLists) {
    struct Case {
        const char *bits, *rate, *channels;
        int ch, sps, align, avg;
    } cases[] = {
        {"8", "22050", "Mono", 1, 22050, 1, 22050},
        {"16", "44100", "Stereo", 2, 44100, 4, 176400},
        {"8", "8000", "Stereo", 2, 8000, 2, 16000},
        {"16", "11025", "Mono", 1, 11025, 2, 22050},
    };
    for (const Case& c : cases) {
        // The arguments are the texts the recorder's lists show, with channels given as "Mono" or
        // "Stereo".
        const WaveFormat f = WaveFormatFromLists(c.bits, c.rate, c.channels);
        SCOPED_TRACE(std::string(c.bits) + " " + c.rate + " " + c.channels);
        EXPECT_EQ(f.formatTag, 1);
        EXPECT_EQ(f.channels, c.ch);
        EXPECT_EQ(int(f.samplesPerSec), c.sps);
        EXPECT_EQ(f.blockAlign, c.align);
        EXPECT_EQ(int(f.avgBytesPerSec), c.avg);
        EXPECT_EQ(f.bitsPerSample, QString(c.bits).toInt());
        EXPECT_EQ(f.extraSize, 0);
        EXPECT_TRUE(UnsupportedRecordingFormat(f).isEmpty());
    }
    // MakeWaveFormat still builds 24-bit and 96 kHz formats, but UnsupportedRecordingFormat
    // returns a message for them.
    EXPECT_FALSE(UnsupportedRecordingFormat(MakeWaveFormat(24, 44100, 2)).isEmpty());
    EXPECT_FALSE(UnsupportedRecordingFormat(MakeWaveFormat(16, 96000, 2)).isEmpty());
}

TEST(WaveWriter, HeaderDescribesTheSoundAtEveryMoment) {
    QTemporaryDir dir;
    const QString path = dir.filePath("growing.wav");
    WaveWriter w;
    const WaveFormat f = MakeWaveFormat(16, 44100, 2);
    ASSERT_TRUE(w.open(path, f));
    // Only the header yet: a file with no sound, but a WAV file.
    EXPECT_EQ(QFile(path).size(), 44);
    // 22050 stereo frames at 44100 Hz are 0.5 s, or 88200 bytes.
    const QByteArray half = sine16(22050, 44100, 2);
    ASSERT_TRUE(w.append(half.constData(), half.size()));
    // Read while still open, as after a program killed at this moment.
    EXPECT_NEAR(probedSeconds(path), 0.5, 0.01);
    ASSERT_TRUE(w.append(half.constData(), half.size()));
    EXPECT_NEAR(probedSeconds(path), 1.0, 0.01);
    const WaveInfo info = ReadWaveInfo(path);
    ASSERT_TRUE(info.ok()) << info.error.toStdString();
    EXPECT_EQ(info.format, f);
    // The duration comes from the header, 176400 data bytes at 176400 bytes/s, so it is exactly
    // 1.0.
    EXPECT_NEAR(info.seconds, 1.0, 1e-9);
    ASSERT_TRUE(w.close());
    EXPECT_NEAR(probedSeconds(path), 1.0, 0.01);
}

TEST(WaveWriter, KeepsWholeFramesAndPadsAnOddSize) {
    QTemporaryDir dir;
    // 16-bit stereo: frames of 4 bytes arrive cut at odd places.
    const QString path = dir.filePath("frames.wav");
    WaveWriter w;
    ASSERT_TRUE(w.open(path, MakeWaveFormat(16, 8000, 2)));
    const QByteArray s = sine16(800, 8000, 2);
    // Three bytes are less than one 4-byte frame, so nothing is counted yet; once the rest
    // arrives, all 800*4 = 3200 bytes are counted.
    ASSERT_TRUE(w.append(s.constData(), 3));
    EXPECT_EQ(w.dataBytes(), 0);
    ASSERT_TRUE(w.append(s.constData() + 3, s.size() - 3));
    EXPECT_EQ(w.dataBytes(), s.size());
    ASSERT_TRUE(w.close());
    // 800 frames at 8000 Hz is 0.1 s.
    EXPECT_NEAR(probedSeconds(path), 0.1, 0.005);

    // 8-bit mono with an odd number of samples: RIFF's pad byte, counted in the RIFF size only.
    const QString odd = dir.filePath("odd.wav");
    WaveWriter w8;
    ASSERT_TRUE(w8.open(odd, MakeWaveFormat(8, 8000, 1)));
    // 128 is silence for unsigned 8-bit samples, and 8001 of them make an odd data size.
    const QByteArray samples(8001, char(128));
    ASSERT_TRUE(w8.append(samples.constData(), samples.size()));
    ASSERT_TRUE(w8.close());
    // One pad byte follows the data on disk, while dataBytes still reports 8001.
    EXPECT_EQ(QFile(odd).size(), 44 + 8002);
    const WaveInfo info = ReadWaveInfo(odd);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.dataBytes, 8001);
    // ffprobe prints the sample rate and the channel count on separate lines.
    EXPECT_EQ(test::Probe(odd, "stream=sample_rate,channels"), "8000\n1");
}

TEST(WaveWriter, FullDiskKeepsWhatWasWrittenPlayable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("full.wav");
    WaveWriter w;
    ASSERT_TRUE(w.open(path, MakeWaveFormat(16, 44100, 2)));
    // One second of 16-bit stereo at 44100 Hz is 176400 bytes.
    const QByteArray second = sine16(44100, 44100, 2);
    ASSERT_TRUE(w.append(second.constData(), second.size()));
    // The disk is "full" 1.5 s in: a size limit on the process stands for it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Header plus 1.5 s plus 3 bytes: the second append can write 88203 of its bytes, and whole
    // frames stop at 88200, so the 3 extra bytes must not remain.
    small.rlim_cur = 44 + 176400 + 88200 + 3; // not on a frame's edge
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    const bool ok = w.append(second.constData(), second.size(), &why);
    // The limit is restored before close, which rewrites the header.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(w.dataBytes(), 176400 + 88200);
    ASSERT_TRUE(w.close());
    EXPECT_NEAR(probedSeconds(path), 1.5, 0.01);
    // The file ends on the last whole frame, with nothing after it.
    EXPECT_EQ(QFile(path).size(), 44 + 176400 + 88200);
}

TEST(WaveWriter, CannotCreateTheFile) {
    QTemporaryDir dir;
    WaveWriter w;
    QString why;
    // A missing folder makes open fail and fill in the reason.
    EXPECT_FALSE(w.open(dir.filePath("no/such/folder/x.wav"), MakeWaveFormat(16, 44100, 2), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(ReadWaveInfo, FilesThatAreNotWholeWavFiles) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    {
        WaveWriter w;
        ASSERT_TRUE(w.open(good, MakeWaveFormat(16, 44100, 2)));
        const QByteArray s = sine16(44100, 44100, 2);
        ASSERT_TRUE(w.append(s.constData(), s.size()));
        ASSERT_TRUE(w.close());
    }
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray bytes = g.readAll();
    // Writes the bytes to a new file in the temporary folder and returns its path; the open result
    // is not checked.
    auto make = [&](const char* name, const QByteArray& content) {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return p;
    };
    QByteArray badFormat = bytes.left(44);
    // Byte 20 is the low byte of the fmt chunk's format tag in the 44-byte header, so setting it
    // to 2 marks the sound as not PCM.
    badFormat[20] = 2; // ADPCM
    struct Case {
        const char* name;
        QByteArray content;
        const char* error; // empty: playable
        double seconds;
    } cases[] = {
        {"empty.wav", QByteArray(), "The file is empty.", 0},
        {"header-only.wav", bytes.left(44), "The WAV file holds no sound.", 0},
        {"sixty-four.wav", bytes.left(64), "", 20.0 / 176400},
        {"truncated.wav", bytes.left(44 + 88200), "", 0.5},
        {"text.wav", QByteArray("just some text, not a sound file at all"), "The file is not a WAV file.", 0},
        {"adpcm.wav", badFormat + bytes.mid(44, 1000), "The WAV file's sound is not PCM (format 2).", 0},
        {"riff-only.wav", QByteArray("RIFF\x04\0\0\0WAVE", 12), "The WAV file has no format description.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveInfo info = ReadWaveInfo(make(c.name, c.content));
        EXPECT_EQ(info.error.toStdString(), c.error);
        EXPECT_NEAR(info.seconds, c.seconds, 1e-9);
        // The name is the file name without its folder, filled in even when the error is set.
        EXPECT_EQ(info.name.toStdString(), c.name);
    }
    // A missing file gets its own message, separate from an empty one.
    EXPECT_EQ(ReadWaveInfo(dir.filePath("missing.wav")).error, "The file was not found.");
}

TEST(MeterLevel, HalfDecibelsOfTheLoudestSample) {
    const WaveFormat f16 = MakeWaveFormat(16, 8000, 1), f8 = MakeWaveFormat(8, 8000, 1);
    // 16-bit silence is zero bytes, while 8-bit silence is 128, the midpoint of unsigned samples.
    QByteArray silence16(200, 0), silence8(100, char(128));
    EXPECT_EQ(MeterLevelOf(silence16.constData(), silence16.size(), f16), 0);
    EXPECT_EQ(MeterLevelOf(silence8.constData(), silence8.size(), f8), 0);
    QByteArray full16 = silence16;
    full16[10] = char(0x00);
    // Little-endian 0x00 then 0x80 is -32768, the loudest 16-bit value, and it reads as level 120.
    full16[11] = char(0x80); // -32768
    EXPECT_EQ(MeterLevelOf(full16.constData(), full16.size(), f16), 120);
    QByteArray half8 = silence8;
    half8[5] = char(192); // half of full scale: -6 dB
    // 192 is 64 above the midpoint 128, half of full scale, which is -6 dB: 120 - 2*6 = 108, so
    // each step is half a decibel.
    EXPECT_EQ(MeterLevelOf(half8.constData(), half8.size(), f8), 108);
}

TEST(Recording, TemporaryNameBesideTheDestinationThenInItsPlace) {
    QTemporaryDir dir;
    const QString dest = dir.filePath("take.wav");
    // The temporary name sits in the destination's folder, made from the destination name plus
    // ".recording-" and ending in .wav.
    const QString temp = RecordingTemporaryName(dest);
    EXPECT_TRUE(temp.startsWith(dir.filePath("take.wav.recording-")));
    EXPECT_TRUE(temp.endsWith(".wav"));
    QFile old(dest);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old recording");
    old.close();
    WaveWriter w;
    ASSERT_TRUE(w.open(temp, MakeWaveFormat(8, 8000, 1)));
    const QByteArray s(8000, char(128));
    ASSERT_TRUE(w.append(s.constData(), s.size()));
    // Until the recording ends, the earlier file is untouched.
    QFile check(dest);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "old recording");
    ASSERT_TRUE(w.close());
    // Committing replaces the earlier file and leaves no temporary file behind.
    ASSERT_TRUE(CommitRecording(temp, dest));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_NEAR(ReadWaveInfo(dest).seconds, 1.0, 1e-9);
}

TEST(Recording, ARecordingThatCannotTakeItsPlaceStaysWhereItIs) {
    QTemporaryDir dir;
    // A folder with something in it at the destination: no file can take its name.
    const QString dest = dir.filePath("take.wav");
    // A folder that is not empty cannot be replaced by a file of the same name.
    ASSERT_TRUE(QDir(dir.path()).mkpath("take.wav/inside"));
    const QString temp = RecordingTemporaryName(dest);
    WaveWriter w;
    ASSERT_TRUE(w.open(temp, MakeWaveFormat(8, 8000, 1)));
    const QByteArray s(4000, char(128));
    ASSERT_TRUE(w.append(s.constData(), s.size()));
    ASSERT_TRUE(w.close());
    QString why;
    EXPECT_FALSE(CommitRecording(temp, dest, &why));
    EXPECT_FALSE(why.isEmpty());
    // When the commit fails, the temporary file stays whole and playable: 4000 8-bit mono bytes at
    // 8000 Hz is 0.5 s.
    EXPECT_NEAR(ReadWaveInfo(temp).seconds, 0.5, 1e-9);
    EXPECT_TRUE(QFileInfo(dest).isDir());
}
