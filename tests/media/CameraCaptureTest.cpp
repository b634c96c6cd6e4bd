// Capturing from the stand-in "Test pattern" device, read back with ffprobe.
#include "MediaTestUtil.h"
#include "media/capture/CameraSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <tuple>

using namespace rb;
using namespace std::chrono_literals;

namespace {

// A connection to the stand-in device whose events are called on the worker and recorded.
class Camera {
public:
    // The session's Run starts on the job at once, so preview frames begin arriving as soon as the
    // object is made; the test thread sees them only through read() and waitFor().
    explicit Camera(const media::CameraSettings& settings)
        : m_session(media::CaptureDevice{"Test pattern", "", true}, settings) {
        media::CameraEvents ev;
        // A frame is counted only when TakeFrame hands one over.
        ev.frame = [this] {
            if (m_session.TakeFrame()) note([this] { ++frames; });
        };
        ev.captureStarted = [this](const std::string&) { note([this] { started = true; }); };
        ev.captureEnded = [this](const media::CaptureResult& r) {
            note([this, r] { results.push_back(r); });
        };
        ev.error = [this](int code, const std::string& text) {
            note([this, code, text] { errors.emplace_back(code, text); });
        };
        m_job.Start({[this, ev](job::Run& run) { return m_session.Run(run, ev, [] {}); }, [] {}});
    }
    // Aborting and waiting here ends the worker before any member is destroyed, since the events
    // it calls write to this object's fields and lock.
    ~Camera() {
        m_job.Abort();
        m_job.Wait();
    }
    media::CameraSession& session() { return m_session; }
    // Once the worker has ended, the fields can be read without the lock, as
    // WritesTheChosenPictureAndSound does with errors.
    void stop() {
        m_job.Abort();
        m_job.Wait();
    }
    // Waits for the condition, read under the lock.
    void waitFor(const std::function<bool()>& done) {
        std::unique_lock<std::mutex> g(m_lock);
        // The condition is checked under the lock before the first wait and after each wake, so a
        // change made before the call is not missed; there is no timeout.
        m_changed.wait(g, done);
    }
    // Reads what the events recorded, under the lock.
    template <class F> auto read(F f) {
        std::lock_guard<std::mutex> g(m_lock);
        return f();
    }

    int frames = 0;
    bool started = false;
    std::vector<media::CaptureResult> results;
    std::vector<std::pair<int, std::string>> errors;

private:
    // The change is made under the lock and all waiters are woken after it is released, so each
    // waitFor recheck sees the new value.
    void note(const std::function<void()>& change) {
        {
            std::lock_guard<std::mutex> g(m_lock);
            change();
        }
        m_changed.notify_all();
    }
    media::CameraSession m_session;
    std::mutex m_lock;
    std::condition_variable m_changed;
    job::Job m_job;
};

class CameraCapture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("REELBATCH_TEST_CAMERA", "1", 1);
        ASSERT_TRUE(m_dir.isValid());
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

struct CaptureCase {
    const char* name;
    media::CaptureCodec codec;
    int width, height, fps;
    bool audio;
    int sampleRate, channels;
    const char* codecName;
};

// Captures about two seconds and returns the result.
media::CaptureResult captureFor(Camera& cam, const QString& dest, const media::CameraSettings& s,
                                std::chrono::milliseconds length) {
    // Two preview frames show the device is running before recording starts.
    cam.waitFor([&] { return cam.frames >= 2; });
    EXPECT_TRUE(cam.session().StartCapture(dest.toStdString(), s));
    // Either the start event or an early result ends the wait, so a capture that fails to open
    // does not block here.
    cam.waitFor([&] { return cam.started || !cam.results.empty(); });
    std::this_thread::sleep_for(length); // the user lets the camera run
    cam.session().StopCapture();
    cam.waitFor([&] { return !cam.results.empty(); });
    // The last result is copied out under the lock, since the worker may still be appending.
    return cam.read([&] { return cam.results.back(); });
}

} // namespace

TEST_F(CameraCapture, ListsTheStandInOnlyWhenAsked) {
    auto names = [] {
        std::vector<std::string> n;
        for (const media::CaptureDevice& d : media::ListCaptureDevices())
            n.push_back(d.name);
        return n;
    };
    EXPECT_EQ(names().back(), "Test pattern");
    ::setenv("REELBATCH_TEST_CAMERA", "2", 1);
    EXPECT_EQ(names().back(), "Test pattern 2");
    ::unsetenv("REELBATCH_TEST_CAMERA");
    for (const std::string& n : names())
        EXPECT_EQ(n.find("Test pattern"), std::string::npos);
}

TEST_F(CameraCapture, WritesTheChosenPictureAndSound) {
    const CaptureCase cases[] = {
        {"mjpeg with stereo sound", media::CaptureCodec::Mjpeg, 320, 240, 15, true, 44100, 2, "mjpeg"},
        {"mpeg4 with mono sound", media::CaptureCodec::Mpeg4, 640, 480, 25, true, 22050, 1, "mpeg4"},
        {"mjpeg without sound", media::CaptureCodec::Mjpeg, 640, 480, 30, false, 44100, 2, "mjpeg"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        media::CameraSettings s;
        s.width = c.width;
        s.height = c.height;
        s.frameRate = {c.fps, 1};
        s.codec = c.codec;
        s.includeAudio = c.audio;
        s.sampleRate = c.sampleRate;
        s.channels = c.channels;
        // The preview runs on default settings while s chooses what the capture writes, so size,
        // rate and sound can differ from the preview.
        Camera cam(media::CameraSettings{}); // previews at 640x480, 30 fps
        // Each case gets its own file, e.g. "mjpeg320.avi", "mpeg4640.avi" and "mjpeg640.avi".
        const QString dest = path(QString::fromLatin1(c.codecName) + QString::number(c.width) + ".avi");
        const media::CaptureResult r = captureFor(cam, dest, s, 2000ms);
        ASSERT_TRUE(r.written) << r.error;
        EXPECT_EQ(r.error, "");
        cam.stop();
        // The worker has ended, so errors is read without the lock; front() is only evaluated for
        // the message, which is built only when the list is not empty.
        EXPECT_TRUE(cam.errors.empty()) << cam.errors.front().second;

        // ffprobe prints one value per line in the order asked, e.g. "mjpeg", "320", "240", "15/1"
        // for the first case.
        EXPECT_EQ(test::ProbeText(dest, "stream=codec_name,width,height,r_frame_rate", "v:0"),
                  QStringLiteral("%1\n%2\n%3\n%4/1")
                      .arg(QLatin1String(c.codecName))
                      .arg(c.width)
                      .arg(c.height)
                      .arg(c.fps));
        if (c.audio)
            EXPECT_EQ(test::ProbeText(dest, "stream=codec_name,sample_rate,channels", "a:0"),
                      QStringLiteral("pcm_s16le\n%1\n%2").arg(c.sampleRate).arg(c.channels));
        else
            EXPECT_EQ(test::Codecs(dest, "a"), "");
        // About two seconds were recorded; the bounds leave room for delays in starting and
        // stopping.
        const double seconds = test::ProbeDuration(dest);
        EXPECT_GT(seconds, 1.5);
        EXPECT_LT(seconds, 4.0);
        // The capture writes to TemporaryName(dest), and that file is gone once the result is in.
        EXPECT_FALSE(
            QFile::exists(QString::fromStdString(media::CameraSession::TemporaryName(dest.toStdString()))));
    }
}

TEST_F(CameraCapture, TheEarlierFileStaysUntilTheNewCaptureStops) {
    // A file already at dest must stay as it is while the new capture runs.
    const QString dest = path("kept.avi");
    {
        QFile old(dest);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier capture");
    }
    Camera cam(media::CameraSettings{});
    media::CameraSettings s;
    s.includeAudio = false;
    cam.waitFor([&] { return cam.frames >= 2; });
    ASSERT_TRUE(cam.session().StartCapture(dest.toStdString(), s));
    cam.waitFor([&] { return cam.started; });
    // Twenty preview frames give the writer time to put data into the temporary file.
    cam.waitFor([&] { return cam.frames >= 20; }); // writing is under way
    const QString temporary = QString::fromStdString(media::CameraSession::TemporaryName(dest.toStdString()));
    EXPECT_GT(QFileInfo(temporary).size(), 0);
    {
        QFile old(dest);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("the earlier capture"));
    }
    cam.session().StopCapture();
    cam.waitFor([&] { return !cam.results.empty(); });
    // Only after the stop does dest hold the new capture.
    EXPECT_EQ(test::Codecs(dest, "v"), "mjpeg");
}

TEST_F(CameraCapture, ADestinationThatCannotBeWrittenIsToldAndLeavesNothing) {
    // An existing folder, used as the destination in the second case.
    QDir(m_dir.path()).mkdir("folder");
    const struct {
        QString dest;
        const char* says;
    } cases[] = {{path("missing/folder/clip.avi"), "No such file or directory"},
                 {path("folder"), "it is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest.toStdString());
        Camera cam(media::CameraSettings{});
        cam.waitFor([&] { return cam.frames >= 1; });
        // StartCapture still returns true; the failure arrives instead as a result and a single
        // error event.
        ASSERT_TRUE(cam.session().StartCapture(c.dest.toStdString(), media::CameraSettings{}));
        cam.waitFor([&] { return !cam.results.empty(); });
        const auto [written, errors, started] =
            cam.read([&] { return std::make_tuple(cam.results[0].written, cam.errors, cam.started); });
        EXPECT_FALSE(written);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, media::kCaptureCannotWrite);
        EXPECT_NE(errors[0].second.find(c.says), std::string::npos) << errors[0].second;
        // captureStarted never fires when the file cannot be opened.
        EXPECT_FALSE(started);
        // The preview goes on.
        const int before = cam.read([&] { return cam.frames; });
        // More frames arriving shows that the preview keeps running after the failed start.
        cam.waitFor([&] { return cam.frames > before + 2; });
    }
    // Files and hidden files only are listed, so the folder made above does not count; nothing may
    // be left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CameraCapture, AFullDiskStopsTheCaptureAndKeepsWhatWasWritten) {
    // A file size limit stands in for a full disk: the write fails with the system's reason.
    struct rlimit before {};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // 400 × 1024 = 409600 bytes.
    small.rlim_cur = 400 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString dest = path("full.avi");
    {
        Camera cam(media::CameraSettings{});
        media::CameraSettings s;
        s.quality = 100; // large pictures fill it soon
        cam.waitFor([&] { return cam.frames >= 1; });
        ASSERT_TRUE(cam.session().StartCapture(dest.toStdString(), s));
        cam.waitFor([&] { return !cam.results.empty(); }); // ends by itself
        ::setrlimit(RLIMIT_FSIZE, &before);
        const auto [result, errors] = cam.read([&] { return std::make_pair(cam.results[0], cam.errors); });
        // The capture was cut short, yet what reached the disk is kept as the result.
        EXPECT_TRUE(result.written);
        EXPECT_NE(result.error.find("The disk is full"), std::string::npos) << result.error;
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].first, media::kCaptureDiskFull);
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
    // What was written plays.
    QString out;
    // ffmpeg decodes every picture to the null output, and exit code 0 shows the cut-off file
    // still reads to its end.
    ASSERT_EQ(test::RunProgram("ffmpeg", {"-v", "error", "-i", dest, "-map", "0:v", "-f", "null", "-"},
                               nullptr, &out),
              0)
        << out.toStdString();
    // At least 100 KiB of the 400 KiB allowed was kept.
    EXPECT_GT(QFileInfo(dest).size(), 100 * 1024);
}
