// Bad sources, destinations that cannot be written, aborts and awkward file names: one
// error event and one done event, no crash, and nothing left behind.
#include "MediaTestUtil.h"
#include "media/convert/ConvertErrors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace rb;
using namespace rb::test;

namespace {

// Every test of the suite shares one temporary folder, and av.mp4 in it, a 1 s clip with picture
// and sound, is made once and serves as the good source wherever only the destination or the run
// is under test.
class ConvertFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Made before any test runs; an ASSERT failing here returns only from this function.
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(
            MakeMedia(path("av.mp4"), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f",
                                       "lavfi", "-i", "sine=duration=1", "-pix_fmt", "yuv420p"}));
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the folder and every file the tests left in it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const QString& name) { return s_dir->filePath(name); }
    // An ASSERT failing here returns from writeFile only, and the calling test goes on with
    // whatever file is there.
    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray randomBytes(int n) {
        // A fixed seed, so each call with the same n gives the same bytes: random.mp3 and
        // random.mp4 hold identical content and differ only in name.
        std::mt19937 gen(7);
        QByteArray b(n, 0);
        for (char& c : b)
            c = char(gen() & 0xff);
        return b;
    }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* ConvertFailures::s_dir = nullptr;

// Returns the text up to its first '\r', the first of the lines that messages join with CR LF;
// text with no '\r' comes back whole, since find gives npos and substr then runs to the end.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\r'));
}

TEST_F(ConvertFailures, BadSourcesGiveOneErrorAndNoOutput) {
    writeFile("zero.avi", {});
    writeFile("random.mp3", randomBytes(200000));
    writeFile("random.mp4", randomBytes(200000));
    QFile whole(path("av.mp4"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Only the first third of a good file.
    writeFile("truncated.mp4", whole.read(whole.size() / 3)); // the index at the end is missing
    // A picture-only AVI whose codec tag names no codec: opened, but nothing decodes.
    ASSERT_TRUE(MakeMedia(path("picture.avi"),
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4"}));
    QFile pic(path("picture.avi"));
    ASSERT_TRUE(pic.open(QIODevice::ReadOnly));
    // Every occurrence of the codec tag is replaced, leaving the file's size and layout as they
    // were.
    writeFile("undecodable.avi", pic.readAll().replace("FMP4", "QZQZ"));

    // missing.avi is never written, so it stands for a source that does not exist at all.
    for (const char* name :
         {"zero.avi", "random.mp3", "random.mp4", "truncated.mp4", "undecodable.avi", "missing.avi"}) {
        SCOPED_TRACE(name);
        const QString dest = path(QString(name) + ".out.avi");
        const Outcome o = Convert(Settings(path(name), dest, 1));
        EXPECT_EQ(o.dones, 1);
        EXPECT_FALSE(o.produced);
        // Each kind of bad source, an empty one and an absent one included, ends in the same code.
        EXPECT_EQ(o.failure(), media::kSourceUnreadable) << o.describe();
        ASSERT_FALSE(o.errors.empty());
        EXPECT_NE(o.errors.front().second.find("\r\nSource: "), std::string::npos); // lines joined by CR LF
        EXPECT_FALSE(QFile::exists(dest));
    }
    // Leftovers looks for anything a run left in the folder, so a failed run must clean up after
    // itself, not just report.
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(ConvertFailures, DestinationThatCannotBeWritten) {
    writeFile("a-file", "x");
    // One destination under a folder that does not exist, one under a path that is a regular file.
    for (const QString& dest : {path("no/such/folder/out.avi"), path("a-file/out.avi")}) {
        SCOPED_TRACE(dest.toStdString());
        const Outcome o = Convert(Settings(path("av.mp4"), dest, 1));
        EXPECT_EQ(o.dones, 1);
        EXPECT_FALSE(o.produced);
        EXPECT_EQ(o.failure(), media::kDestinationFailed) << o.describe();
    }
}

TEST_F(ConvertFailures, FullDiskLeavesNothing) {
    // A file size limit makes writes fail the way a full disk does.
    ASSERT_TRUE(MakeMedia(path("long.wav"), {"-f", "lavfi", "-i", "sine=duration=4", "-ac", "2"}));
    QFile::remove(path("full.wav"));
    // By default SIGXFSZ ends the process when a write passes the file size limit; ignored, the
    // write fails with EFBIG, which the message reports as "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // 256 KiB, well below the output: format 13 writes WAV, and 4 s of 16-bit stereo at 44.1 kHz
    // is 4 x 44100 x 4 = 705600 bytes.
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome o = Convert(Settings(path("long.wav"), path("full.wav"), 13));
    // The limit applies to the whole process, so it is put back before anything else is written;
    // only the ASSERT at the setrlimit call itself can leave the test before this line, and it
    // leaves with the limit unchanged.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(o.dones, 1);
    EXPECT_FALSE(o.produced);
    EXPECT_EQ(o.failure(), media::kDestinationFailed) << o.describe();
    // The first line, which the run logs and shows, names what the system said.
    EXPECT_EQ(firstLine(o.text(media::kDestinationFailed)),
              "Writing the output file failed: File too large.");
    EXPECT_FALSE(QFile::exists(path("full.wav")));
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(ConvertFailures, FullDestinationIsNamed) {
    ASSERT_TRUE(MakeMedia(path("four.wav"), {"-f", "lavfi", "-i", "sine=duration=4", "-ac", "2"}));
    ASSERT_TRUE(MakeMedia(path("four.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=4",
                                             "-f", "lavfi", "-i", "sine=duration=4", "-pix_fmt", "yuv420p"}));
    // A folder on a file system of 64 KiB.
    const QString tiny = path("tiny");
    ASSERT_TRUE(QDir().mkpath(tiny));
    // Mounting needs privileges the test may lack; the test is skipped then, not failed.
    if (RunProgram("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny}) != 0)
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    // Its destructor unmounts the folder on every way out of the test after the mount.
    struct Unmount {
        QString dir;
        ~Unmount() { RunProgram("umount", {dir}); }
    } unmount{tiny};
    const struct {
        const char* source;
        int format;
        const char* file;
    } cases[] = {{"four.wav", 13, "full.wav"}, {"four.mp4", 7, "full.mp4"}, {"four.mp4", 2, "full.mpeg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString dest = tiny + "/" + c.file;
        const Outcome o = Convert(Settings(path(c.source), dest, c.format));
        EXPECT_EQ(o.dones, 1);
        EXPECT_FALSE(o.produced);
        EXPECT_EQ(o.failure(), media::kDestinationFailed) << o.describe();
        EXPECT_EQ(firstLine(o.text(media::kDestinationFailed)),
                  "Writing the output file failed: No space left on device.");
        EXPECT_NE(o.text(media::kDestinationFailed).find("\r\nDestination: " + dest.toStdString()),
                  std::string::npos);
        EXPECT_FALSE(QFile::exists(dest));
        // Not even a hidden partial file may stay on the small file system.
        EXPECT_TRUE(QDir(tiny).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(ConvertFailures, TruncatedSourceConvertsWhatItHasWithAWarning) {
    // Ten seconds whose header states the duration at the front, cut to half their bytes.
    const struct {
        const char* whole;
        const char* cut;
        QStringList options;
    } sources[] = {{"ten-front.mp4", "half.mp4", {"-pix_fmt", "yuv420p", "-movflags", "+faststart"}},
                   {"ten.mkv", "half.mkv", {"-pix_fmt", "yuv420p"}}};
    for (const auto& c : sources) {
        SCOPED_TRACE(c.cut);
        ASSERT_TRUE(MakeMedia(path(c.whole),
                              QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=10",
                                          "-f", "lavfi", "-i", "sine=duration=10"}
                                  << c.options));
        QFile whole(path(c.whole));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        writeFile(c.cut, whole.read(whole.size() / 2));

        const Outcome o = Convert(Settings(path(c.cut), path(QString(c.cut) + ".avi"), 1));
        EXPECT_EQ(o.dones, 1);
        ASSERT_TRUE(o.produced) << o.describe();
        EXPECT_EQ(o.failure(), 0) << o.describe();
        const std::string text = o.text(media::kSourceEndedEarly);
        // The message gives the time where the data ran out against the duration the header
        // states.
        EXPECT_EQ(firstLine(text), "The source ended early, at 0:00:04 of 0:00:10.") << o.describe();
        EXPECT_NE(text.find("\r\nSource: "), std::string::npos);
        const double seconds = ProbeDuration(path(QString(c.cut) + ".avi"));
        // The output holds about what the kept half covered, a little below half the stated 10 s.
        EXPECT_GT(seconds, 3.5);
        EXPECT_LT(seconds, 5.5);

        // The whole file, and a range that the cut file still holds, end where they should.
        EXPECT_EQ(Convert(Settings(path(c.whole), path(QString(c.whole) + ".avi"), 1))
                      .text(media::kSourceEndedEarly),
                  "");
        auto range = Settings(path(c.cut), path(QString(c.cut) + "-range.avi"), 1);
        // Seconds 1 to 3 lie within what the cut file still holds, so ending there is no early
        // end.
        range.startSeconds = 1;
        range.lengthSeconds = 2;
        const Outcome r = Convert(range);
        ASSERT_TRUE(r.produced) << r.describe();
        EXPECT_EQ(r.text(media::kSourceEndedEarly), "") << r.describe();
    }
}

TEST_F(ConvertFailures, AFailedConversionKeepsAFileThatWasThere) {
    writeFile("keep.avi", "the user's old file");
    auto s = Settings(path("av.mp4"), path("keep.avi"), 1);
    // Code 14 has no encoder, so the run fails after the destination name was already taken.
    s.videoCodec = 14; // no encoder
    const Outcome o = Convert(s);
    EXPECT_FALSE(o.produced);
    QFile f(path("keep.avi"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the user's old file");
}

// Runs a conversion on the job's worker thread and calls `onProgress` at its first progress event.
struct ThreadedRun {
    std::mutex m;
    std::condition_variable cv;
    // Set at the first progress event and never cleared.
    bool progressed = false;
    int dones = 0;
    bool produced = false;
    // Every error code the run reported, in order.
    std::vector<int> codes;

    // The callbacks capture this, so the object must outlive the job's thread; each test calls
    // job.Wait() before it goes out of scope.
    void start(media::ConvertJob& job, const media::ConvertSettings& s) {
        media::ConvertEvents ev;
        ev.progress = [this](int, int, double) {
            std::lock_guard l(m);
            progressed = true;
            cv.notify_all();
        };
        ev.error = [this](int code, const std::string&) {
            std::lock_guard l(m);
            codes.push_back(code);
        };
        ev.done = [this](bool p) {
            std::lock_guard l(m);
            ++dones;
            produced = p;
            cv.notify_all();
        };
        // An ASSERT failing here returns from start only.
        ASSERT_TRUE(job.Start(s, ev));
    }
    void waitForProgress() {
        std::unique_lock l(m);
        // A done event also ends the wait, so a run that fails before any progress does not leave
        // the test waiting forever.
        cv.wait(l, [this] { return progressed || dones > 0; });
    }
};

TEST_F(ConvertFailures, AbortLeavesNothing) {
    ASSERT_TRUE(MakeMedia(path("ten.mp4"),
                          {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-f", "lavfi",
                           "-i", "sine=duration=10", "-pix_fmt", "yuv420p", "-preset", "ultrafast"}));
    // With early set, Abort comes right after Start, before any progress is reported.
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "abort at once" : "abort while converting");
        media::ConvertJob job;
        ThreadedRun run;
        auto s = Settings(path("ten.mp4"), path("aborted.mp4"), 7);
        s.videoResolution = 16;
        run.start(job, s);
        if (!early) run.waitForProgress();
        job.Abort();
        job.Wait();
        EXPECT_EQ(run.dones, 1);
        EXPECT_FALSE(run.produced);
        for (int code : run.codes)
            EXPECT_EQ(code, media::kAdjusted); // an abort is no error
        EXPECT_FALSE(QFile::exists(path("aborted.mp4")));
        EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
    }
}

// A pipe that delivers the first half of a sound file and then nothing: a conversion reading
// it waits for more, for as long as the pipe lives.
class StalledPipe {
public:
    StalledPipe(const QString& sound, const QString& pipe) {
        QFile f(sound);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // Only the first half of the file's bytes is ever sent.
        m_half = f.read(f.size() / 2);
        const QByteArray name = QFile::encodeName(pipe);
        EXPECT_EQ(mkfifo(name.constData(), 0600), 0);
        // Opened for reading and writing, the pipe has a writer before the conversion opens it.
        m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK);
        EXPECT_GE(m_fd, 0);
        m_writer = std::thread([this] {
            // Stops when the half is written or when the destructor releases it, whichever comes
            // first.
            for (qsizetype done = 0; done < m_half.size() && !m_release;) {
                const ssize_t n = ::write(m_fd, m_half.constData() + done, size_t(m_half.size() - done));
                if (n > 0) {
                    done += n;
                } else {
                    // No room in the pipe: waits up to 50 ms for some, then tries again, so a
                    // release is seen within about 50 ms.
                    pollfd p{m_fd, POLLOUT, 0};
                    ::poll(&p, 1, 50);
                }
            }
        });
    }
    ~StalledPipe() {
        // Release before join, or a writer blocked on a full pipe that nobody reads would never
        // stop.
        m_release = true;
        m_writer.join();
        ::close(m_fd);
    }

private:
    QByteArray m_half;
    int m_fd = -1;
    // Atomic because the writer thread reads it while the destructor sets it.
    std::atomic<bool> m_release{false};
    std::thread m_writer;
};

TEST_F(ConvertFailures, AbortEndsAReadThatWaitsOnAPipe) {
    ASSERT_TRUE(MakeMedia(path("twenty.mp3"), {"-f", "lavfi", "-i", "sine=duration=20", "-b:a", "128k"}));
    StalledPipe pipe(path("twenty.mp3"), path("pipe.mp3"));
    media::ConvertJob job;
    ThreadedRun run;
    run.start(job, Settings(path("pipe.mp3"), path("pipe.wav"), 13));
    // Progress shows the first half was read; from then on the reader waits on a pipe that sends
    // nothing more.
    run.waitForProgress();
    job.Abort();
    job.Wait();
    // The worker itself got out and cleaned up while the pipe still waited.
    EXPECT_EQ(run.dones, 1);
    EXPECT_FALSE(run.produced);
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
    EXPECT_FALSE(QFile::exists(path("pipe.wav")));
}

TEST_F(ConvertFailures, SourceDeletedWhileConverting) {
    ASSERT_TRUE(MakeMedia(path("gone.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6",
                                             "-pix_fmt", "yuv420p", "-preset", "ultrafast"}));
    media::ConvertJob job;
    ThreadedRun run;
    auto s = Settings(path("gone.mp4"), path("gone.avi"), 1);
    s.videoResolution = 16;
    run.start(job, s);
    run.waitForProgress();
    // On POSIX systems removing a file leaves the descriptor already open readable.
    QFile::remove(path("gone.mp4"));
    job.Wait();
    // The open file stays readable on this system, so the conversion may well finish; either
    // way it ends once, and a failure leaves nothing.
    EXPECT_EQ(run.dones, 1);
    // The output exists exactly when the done event said it was produced.
    EXPECT_EQ(QFile::exists(path("gone.avi")), run.produced);
    EXPECT_TRUE(Leftovers(s_dir->path()).isEmpty());
}

TEST_F(ConvertFailures, StartWhileRunningIsRefused) {
    // The first conversion waits on a pipe, so it is surely running at the second start.
    ASSERT_TRUE(
        MakeMedia(path("twenty-more.mp3"), {"-f", "lavfi", "-i", "sine=duration=20", "-b:a", "128k"}));
    StalledPipe pipe(path("twenty-more.mp3"), path("busy.mp3"));
    media::ConvertJob job;
    ThreadedRun first;
    first.start(job, Settings(path("busy.mp3"), path("first.wav"), 13));
    first.waitForProgress();
    // The first run waits on the stalled pipe, so it is still running here.
    ASSERT_TRUE(job.Running());
    int secondEvents = 0;
    media::ConvertEvents second;
    second.progress = [&](int, int, double) { ++secondEvents; };
    second.error = [&](int, const std::string&) { ++secondEvents; };
    second.done = [&](bool) { ++secondEvents; };
    // A second Start while a run is going returns false and hands the events to nothing.
    EXPECT_FALSE(job.Start(Settings(path("av.mp4"), path("second.avi"), 1), second));
    job.Abort();
    job.Wait();
    EXPECT_EQ(first.dones, 1);
    EXPECT_FALSE(first.produced);
    EXPECT_EQ(secondEvents, 0); // a refused start gives no event
    EXPECT_FALSE(QFile::exists(path("second.avi")));
    // Once the first has given its done event, the next start is taken.
    ThreadedRun third;
    // The same job takes a new start once the refused one and the aborted run are over.
    third.start(job, Settings(path("av.mp4"), path("third.avi"), 1));
    job.Wait();
    EXPECT_EQ(third.dones, 1);
    EXPECT_TRUE(third.produced);
}

TEST_F(ConvertFailures, AwkwardFileNames) {
    // A leading dash, both kinds of quote, letters outside ASCII and a colon, all of which a tool
    // reading the name as an option or as a URL could take wrongly.
    const QString source = path(QString::fromUtf8("-lead 'single' \"double\" ä ö ß 日本 a:b.mp4"));
    ASSERT_TRUE(QFile::copy(path("av.mp4"), source));
    const QString dest = path(QString::fromUtf8("-out 'q' \"dq\" é ñ a:b.avi"));
    const Outcome o = Convert(Settings(source, dest, 1));
    ASSERT_TRUE(o.produced) << o.describe();
    // mpeg4 is the default video codec of format 1, AVI.
    EXPECT_EQ(Codecs(dest, "v"), "mpeg4");
}

} // namespace
