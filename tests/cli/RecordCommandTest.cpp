// reelbatch-cli record against a sound server of the test's own, whose microphone hears a
// steady 440 Hz sine; and without any sound server.
#include "core/capture/WaveFile.h"
#include "support/SoundServer.h"
#include "support/TestEnv.h"
#include "support/WavChecks.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace rb;
using rb::test::SoundServerEnvironment;

// Registered at static-init time, so gtest sets the server up once before any test. When server()
// returns null, reason() says why.
static auto* const g_sound = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

namespace {

// Each test gets its own fresh temporary folder, and the fixture skips the whole test when no
// server could be started.
class RecordCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        if (!SoundServerEnvironment::server())
            GTEST_SKIP() << "no sound server: " << SoundServerEnvironment::reason().toStdString();
    }
    // Starts a recording that only a signal stops; returns once it has begun.
    bool startRecording(QProcess& p, const QString& out) {
        // No --seconds is given, so the recording only ends on a signal.
        p.start(RB_CLI, {"record", "--device", "0", out});
        // WaitFor polls until the process has died or has a line ready. This fails if the program
        // exits or prints something other than "Recording into" first.
        return p.waitForStarted() &&
               test::WaitFor([&] { return p.state() != QProcess::Running || p.canReadLine(); }) &&
               p.readLine().startsWith("Recording into");
    }
    QStringList filesHere() { return QDir(dir.path()).entryList(QDir::Files); }
    // Waits for the first sound to reach the recording's file. The input takes a moment to open
    // (a long one under the sanitizers); the lengths compared are those recorded from then on.
    bool waitForSound() {
        return test::WaitFor([&] {
            const QFileInfoList files = QDir(dir.path()).entryInfoList(QDir::Files);
            // 44 bytes is the size of a plain PCM WAV header, so a larger single file means
            // samples have begun to arrive.
            return files.size() == 1 && files[0].size() > 44;
        });
    }
};

} // namespace

// The test server offers a single input, listed as device 0.
TEST_F(RecordCommand, ListsTheDevices) {
    QString out, err;
    EXPECT_EQ(test::RunProgram(RB_CLI, {"record", "--list-devices"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(out, "0 - Microphone - 1\n");
}

// A second of the sine at 8 bits mono, 22050 Hz; and at the smallest stereo format.
TEST_F(RecordCommand, RecordsTheSineInTheAskedFormat) {
    // ch, sps, align and avg are the header values expected, with align = channels x bits/8 and
    // avg = sps x align. For example, stereo 8 bit gives align 2 and 8000 x 2 = 16000 bytes/s. The
    // 0.5 s run is announced as 0:00:00, showing the clock rounds down to whole seconds.
    struct Case {
        const char *name, *seconds, *rate, *bits, *channels;
        int ch, sps, align, avg;
        const char* said;
    } cases[] = {
        {"one.wav", "1", "22050", "8", "1", 1, 22050, 1, 22050, "Recorded 0:00:01 (1.00 s) into "},
        {"small-stereo.wav", "0.5", "8000", "8", "2", 2, 8000, 2, 16000, "Recorded 0:00:00 (0.50 s) into "},
    };
    QStringList made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QString out, err;
        ASSERT_EQ(test::RunProgram(RB_CLI,
                                   {"record", "--device", "0", "--seconds", c.seconds, "--rate", c.rate,
                                    "--bits", c.bits, "--channels", c.channels, path},
                                   &out, &err),
                  0)
            << err.toStdString();
        const test::WavHeaderFields h = test::ReadHeaderBytes(path);
        ASSERT_TRUE(h.read);
        EXPECT_EQ(h.formatTag, 1);
        EXPECT_EQ(h.channels, c.ch);
        EXPECT_EQ(h.samplesPerSec, c.sps);
        EXPECT_EQ(h.blockAlign, c.align);
        EXPECT_EQ(h.avgBytesPerSec, c.avg);
        EXPECT_EQ(h.bitsPerSample, QString(c.bits).toInt());
        // The length is probed from the file itself and allowed 0.2 s of slack. MainFrequency must
        // find the server's sine.
        EXPECT_NEAR(test::ProbedSeconds(path), QString(c.seconds).toDouble(), 0.2);
        EXPECT_NEAR(test::MainFrequency(path), test::SoundServer::kFrequency, test::kFrequencyTolerance);
        EXPECT_TRUE(out.contains(c.said + path)) << out.toStdString();
        made << c.name;
    }
    // After both runs, the folder holds exactly the two asked-for files, with no temporary
    // leftovers.
    made.sort();
    EXPECT_EQ(filesHere(), made);
}

TEST_F(RecordCommand, KilledAfterTwoSecondsLeavesAPlayableFile) {
    const QString path = dir.filePath("killed.wav");
    QProcess p;
    ASSERT_TRUE(startRecording(p, path));
    ASSERT_TRUE(waitForSound());
    // The 2 s are counted from the first sound, not from the start, so the kept length can be
    // compared with 2.0.
    QTest::qWait(2000);
    p.kill(); // SIGKILL: no chance to finish anything
    ASSERT_TRUE(p.waitForFinished());
    // The recording stays where it was being written, whole as far as it got.
    const QStringList left = filesHere();
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(left[0].startsWith("killed.wav.recording-"));
    const QString kept = dir.filePath(left[0]);
    EXPECT_NEAR(test::ProbedSeconds(kept), 2.0, 0.4);
    EXPECT_NEAR(test::MainFrequency(kept), test::SoundServer::kFrequency, test::kFrequencyTolerance);
    // The test expects the header of a file that was never closed to be readable as a WAV.
    EXPECT_TRUE(ReadWaveInfo(kept).ok());
}

TEST_F(RecordCommand, CtrlCStopsWithAWholeFile) {
    const QString path = dir.filePath("stopped.wav");
    QProcess p;
    ASSERT_TRUE(startRecording(p, path));
    ASSERT_TRUE(waitForSound());
    QTest::qWait(1000);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    // The temporary recording has been renamed to the asked-for name. With no format options
    // given, the expected header is 2 channels, 44100 Hz and 16 bits.
    EXPECT_EQ(filesHere(), QStringList{"stopped.wav"});
    EXPECT_NEAR(test::ProbedSeconds(path), 1.0, 0.3);
    const test::WavHeaderFields h = test::ReadHeaderBytes(path);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.samplesPerSec, 44100);
    EXPECT_EQ(h.bitsPerSample, 16);
}

TEST_F(RecordCommand, BadInput) {
    const QString existing = dir.filePath("there.wav");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier recording");
    }
    // Argument mistakes exit with 2; problems found at run time (device, folder, existing file)
    // exit with 1.
    struct Case {
        QStringList args;
        int code;
        QString says; // in the error stream
    } cases[] = {
        {{"record"}, 2, "--device N or --list-devices is needed"},
        {{"record", "--device", "0"}, 2, "the WAV file to record into is missing"},
        {{"record", "--device", "x", "a.wav"}, 2, "--device takes a device number"},
        {{"record", "--device", "0", "--bits", "24", "a.wav"}, 2, "24 bits per sample cannot be recorded"},
        {{"record", "--device", "0", "--rate", "96000", "a.wav"},
         2,
         "96000 samples per second cannot be recorded"},
        {{"record", "--device", "0", "--channels", "3", "a.wav"}, 2, "--channels takes 1 or 2"},
        {{"record", "--device", "7", "--seconds", "1", dir.filePath("b.wav")},
         1,
         "There is no sound input device number 7."},
        {{"record", "--device", "0", "--seconds", "1", dir.filePath("no/folder/c.wav")},
         1,
         "The folder " + dir.filePath("no/folder") + " does not exist."},
        {{"record", "--device", "0", "--seconds", "1", existing},
         1,
         "already exists (--overwrite replaces it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString out, err;
        EXPECT_EQ(test::RunProgram(RB_CLI, c.args, &out, &err), c.code);
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    // None of the failed runs created a file or touched the existing one. Only with --overwrite is
    // it replaced by a 0.5 s recording.
    EXPECT_EQ(filesHere(), QStringList{"there.wav"});
    QString out, err;
    ASSERT_EQ(test::RunProgram(RB_CLI,
                               {"record", "--device", "0", "--seconds", "0.5", "--overwrite", existing}, &out,
                               &err),
              0);
    EXPECT_NEAR(test::ProbedSeconds(existing), 0.5, 0.05);
}

// PULSE_SERVER points at a socket that does not exist, and autospawn = no stops the client from
// starting a server of its own. With no server reachable, there are no devices to list or record
// from.
TEST(RecordCommandWithoutSound, SaysThereIsNoDevice) {
    QTemporaryDir dir;
    QFile conf(dir.filePath("client.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("autospawn = no\n");
    conf.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PULSE_SERVER", "unix:" + dir.filePath("none"));
    env.insert("PULSE_CLIENTCONFIG", dir.filePath("client.conf"));
    p.setProcessEnvironment(env);
    p.start(RB_CLI, {"record", "--list-devices"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("No sound input device was found."));
    p.start(RB_CLI, {"record", "--device", "0", "--seconds", "1", dir.filePath("x.wav")});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Not recorded: No sound input device was found."));
    // A refused recording leaves no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.wav")));
}
