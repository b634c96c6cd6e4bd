// `reelbatch-cli capture` end to end on the stand-in "Test pattern" device, checked with
// ffprobe.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using namespace rb;

namespace {

class CaptureCommand : public ::testing::Test {
protected:
    // The variable is set in the test process before any child starts, so every reelbatch-cli run
    // started by the fixture inherits it; TearDown removes it so later tests in the same process
    // run without it.
    void SetUp() override {
        qputenv("REELBATCH_TEST_CAMERA", "1");
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { qunsetenv("REELBATCH_TEST_CAMERA"); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The stand-in's number in the devices list: the last.
    QString device() const {
        // Takes the listing's line count minus one, so the devices are taken to be numbered from
        // zero, one per line: a listing of three lines gives "2". Each call runs the program
        // again.
        QString out;
        test::RunProgram(RB_CLI, {"capture", "--list-devices"}, &out);
        return QString::number(out.trimmed().split('\n').size() - 1);
    }
    // Starts a capture without a time limit and returns once it writes.
    void startOpen(QProcess& p, const QString& out) {
        p.start(RB_CLI, {"capture", "--device", device(), "--size", "320x240", "--fps", "15", out});
        ASSERT_TRUE(p.waitForStarted());
        // Waits in steps of up to 100 ms until the program reports "Capturing" on its standard
        // output or stops running; the assertion below then shows its error output if it stopped
        // first.
        while (!p.readAllStandardOutput().contains("Capturing") && p.state() == QProcess::Running)
            p.waitForReadyRead(100);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        QThread::msleep(1500); // the capture runs a while
    }
    test::TempHome home;
    QTemporaryDir dir;
};

} // namespace

TEST_F(CaptureCommand, ListsTheDevicesAndHasItsHelp) {
    QString out, err;
    EXPECT_EQ(test::RunProgram(RB_CLI, {"capture", "--list-devices"}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.endsWith(device() + ": Test pattern\n")) << out.toStdString();
    EXPECT_EQ(test::RunProgram(RB_CLI, {"capture", "--help"}, &out), 0);
    EXPECT_TRUE(out.startsWith("Usage: reelbatch-cli capture --list-devices")) << out.toStdString();
}

TEST_F(CaptureCommand, RecordsForTheSecondsAsked) {
    struct {
        QStringList options;
        const char* size;
        const char* rate;
        const char* audio;
    } cases[] = {
        {{"--size", "320x240", "--fps", "15"}, "320\n240", "15/1", "pcm_s16le"},
        {{"--size", "640x480", "--fps", "25", "--no-audio"}, "640\n480", "25/1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // The file name takes the first character of the rate, so "15/1" gives clip1.avi and
        // "25/1" gives clip2.avi, one file per case.
        const QString out = path(QStringLiteral("clip%1.avi").arg(c.rate[0]));
        QString stdOut, stdErr;
        ASSERT_EQ(test::RunProgram(RB_CLI,
                                   QStringList{"capture", "--device", device(), "--seconds", "2"} +
                                       c.options + QStringList{out},
                                   &stdOut, &stdErr),
                  0)
            << stdErr.toStdString();
        EXPECT_TRUE(stdOut.contains("Captured 2.")) << stdOut.toStdString();
        EXPECT_EQ(test::Probe(out, "stream=codec_name", "v:0"), "mjpeg");
        EXPECT_EQ(test::Probe(out, "stream=width,height", "v:0"), c.size);
        EXPECT_EQ(test::Probe(out, "stream=r_frame_rate", "v:0"), c.rate);
        // The --no-audio case expects an empty string, since its file has no audio stream for
        // ffprobe to report.
        EXPECT_EQ(test::Probe(out, "stream=codec_name", "a:0"), c.audio);
        // The probed length may lie anywhere between 1.5 and 3.5 s around the two seconds asked.
        const double seconds = test::Probe(out, "format=duration").toDouble();
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 3.5);
    }
}

TEST_F(CaptureCommand, RefusesWhatCannotBeCaptured) {
    const QString existing = path("there.avi");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    struct {
        QStringList args;
        int status;
        const char* says;
    } cases[] = {
        {{"--device", "9", path("a.avi")}, 1, "There is no capture device 9"},
        {{"--device", device(), "--size", "123x45", path("a.avi")}, 1, "does not offer 123x45, 30 fps"},
        {{"--device", device(), "--seconds", "1", path("no/such/folder/a.avi")},
         1,
         "cannot be written: No such file"},
        {{"--device", device(), existing}, 1, "exists; --overwrite replaces it"},
        {{"--device", "x", path("a.avi")}, 2, "--device takes a number"},
        {{"--device", device()}, 2, "the output file is missing"},
    };
    // Status 1 marks a refusal at run time (unknown device, unsupported mode, unwritable path,
    // existing file) and 2 a malformed command line; the 123x45 case gives no --fps and still
    // expects 30 fps in the message.
    for (const auto& c : cases) {
        QString out, err;
        EXPECT_EQ(test::RunProgram(RB_CLI, QStringList{"capture"} + c.args, &out, &err), c.status)
            << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    // After all refusals, no output and no working file with "capturing" in its name, hidden or
    // not, may be left, and the file that already existed still holds the bytes written above.
    EXPECT_FALSE(QFile::exists(path("a.avi")));
    EXPECT_TRUE(QDir(dir.path()).entryList({"*capturing*"}, QDir::Files | QDir::Hidden).isEmpty());
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "earlier");
}

TEST_F(CaptureCommand, CtrlCStopsAndKeepsTheFile) {
    const QString out = path("stopped.avi");
    QProcess p;
    startOpen(p, out);
    ::kill(pid_t(p.processId()), SIGINT);
    // SIGINT is sent while the capture runs; the program must end on its own within 30 s with
    // status 0, leaving a playable MJPEG file longer than one second, since startOpen waits 1.5 s
    // after "Capturing".
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(test::Probe(out, "stream=codec_name", "v:0"), "mjpeg");
    EXPECT_GT(test::Probe(out, "format=duration").toDouble(), 1.0);
    EXPECT_TRUE(QDir(dir.path()).entryList({"*capturing*"}, QDir::Files).isEmpty());
}

TEST_F(CaptureCommand, AKilledCaptureLeavesAFileThatPlaysUpToTheKill) {
    const QString out = path("killed.avi");
    QProcess p;
    startOpen(p, out);
    ::kill(pid_t(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to finish: the named output never
    // appears and exactly one working file "killed.avi.capturing-*.avi" stays behind.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(out));
    const QStringList left = QDir(dir.path()).entryList({"killed.avi.capturing-*.avi"}, QDir::Files);
    ASSERT_EQ(left.size(), 1);
    // Every picture up to the last second's flush decodes.
    QString frames, err;
    // ffprobe -count_frames decodes the video stream and prints the number of frames it read; at
    // 15 fps the 1.5 s wait alone would give about 22, so at least 10 are asked for.
    ASSERT_EQ(test::RunProgram("ffprobe",
                               {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path(left[0])},
                               &frames, &err),
              0)
        << err.toStdString();
    EXPECT_GE(frames.trimmed().toInt(), 10) << frames.toStdString();
    // A full decode to ffmpeg's null output must also end with status 0, so the working file reads
    // to its end without a fatal error.
    EXPECT_EQ(
        test::RunProgram("ffmpeg", {"-v", "error", "-i", path(left[0]), "-f", "null", "-"}, nullptr, &err), 0)
        << err.toStdString();
}
