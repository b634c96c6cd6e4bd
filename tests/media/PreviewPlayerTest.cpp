// The preview player on real clips: it tells the length, plays, pauses, resumes, seeks and
// stops with nothing of the file left open; its pictures are the file's pictures, of the right
// shape; sound drives the clock when there is a sound output; bad files end quietly.
#include "media/play/PreviewPlayer.h"
#include "MediaTestUtil.h"
#include "support/HungMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace rb;
using namespace rb::media;
using namespace rb::test;
using namespace std::chrono_literals;

namespace {

// Waits until `done` holds, looking again whenever `changed` is signalled or every 10 ms. A
// guard of a minute turns a hang into a failure that says what was awaited.
class Waiter {
public:
    void notify() {
        std::lock_guard lk(m);
        cv.notify_all();
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lk(m);
        const auto guard = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > guard) return false;
            cv.wait_for(lk, 10ms);
        }
        return true;
    }

private:
    std::mutex m;
    std::condition_variable cv;
};

// Keeps every picture's time and size, and a copy of the first one and the last one.
class PictureCatcher : public PictureTarget {
public:
    explicit PictureCatcher(int w = 160, int h = 120) : m_w(w), m_h(h) {}
    void AreaSize(int* w, int* h) const override {
        *w = m_w;
        *h = m_h;
    }
    void Show(const PreviewPicture& p) override {
        {
            std::lock_guard lk(m);
            last.assign(p.height * size_t(p.width) * 4, 0);
            for (int y = 0; y < p.height; ++y)
                std::memcpy(last.data() + size_t(y) * p.width * 4, p.pixels + size_t(y) * p.stride,
                            p.width * 4);
            if (times.empty()) first = last;
            times.push_back(p.seconds);
            width = p.width;
            height = p.height;
            black = false;
        }
        waiter.notify();
    }
    void ShowBlack() override {
        {
            std::lock_guard lk(m);
            black = true;
            ++blacks;
        }
        waiter.notify();
    }
    size_t count() {
        std::lock_guard lk(m);
        return times.size();
    }
    double lastTime() {
        std::lock_guard lk(m);
        return times.empty() ? -1 : times.back();
    }

    std::mutex m;
    std::vector<double> times;
    std::vector<uint8_t> first, last; // BGRA bytes, width * 4 a line
    int width = 0, height = 0;
    bool black = false;
    int blacks = 0;
    Waiter waiter;

private:
    int m_w, m_h;
};

// Stands in for a sound device, which this machine has none of: it takes up to a third of a
// second ahead and hears what it took at the pace of the wall clock.
class PacedSound : public SoundOutput {
public:
    bool Open(int sampleRate, int channels) override {
        std::lock_guard lk(m);
        rate = sampleRate;
        this->channels = channels;
        opened = true;
        resetClock();
        return true;
    }
    size_t Write(const int16_t*, size_t frames) override {
        std::lock_guard lk(m);
        const double ahead = takenFrames / double(rate) - heardLocked();
        const size_t room = ahead >= 0.33 ? 0 : size_t((0.33 - ahead) * rate);
        const size_t took = std::min(frames, room);
        takenFrames += took;
        totalFrames += took;
        return took;
    }
    double Heard() const override {
        std::lock_guard lk(m);
        return heardLocked();
    }
    void SetPaused(bool p) override {
        std::lock_guard lk(m);
        base = heardLocked();
        at = std::chrono::steady_clock::now();
        paused = p;
    }
    void Flush() override {
        std::lock_guard lk(m);
        takenFrames = 0;
        ++flushes;
        resetClock();
    }
    void Close() override {
        std::lock_guard lk(m);
        opened = false;
    }

    mutable std::mutex m;
    int rate = 0, channels = 0;
    bool opened = false, paused = false;
    size_t takenFrames = 0, totalFrames = 0;
    int flushes = 0;

private:
    void resetClock() {
        base = 0;
        at = std::chrono::steady_clock::now();
    }
    // Heard runs with the wall clock, but never past what was taken.
    double heardLocked() const {
        const double run =
            paused ? base
                   : base + std::chrono::duration<double>(std::chrono::steady_clock::now() - at).count();
        return std::min(run, takenFrames / double(std::max(rate, 1)));
    }
    double base = 0;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};

// The file's own descriptors that point at `path`.
int openDescriptors(const QString& path) {
    int n = 0;
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target) ++n;
    return n;
}

class PreviewPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // Eight seconds, a key frame every two seconds, so seeking decodes forward.
        ASSERT_TRUE(MakeMedia(s_dir->filePath("clip.mp4"),
                              {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=8", "-f", "lavfi",
                               "-i", "sine=frequency=440:sample_rate=44100:duration=8", "-c:v", "libx264",
                               "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac"}));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString file(const char* name) { return s_dir->filePath(name); }
    static std::string path(const char* name) { return file(name).toStdString(); }
    static QTemporaryDir* s_dir;
};
QTemporaryDir* PreviewPlayerTest::s_dir = nullptr;

TEST_F(PreviewPlayerTest, PlaysPausesResumesSeeksAndStopsWithNothingLeftOpen) {
    PictureCatcher picture;
    PreviewPlayer player(&picture, nullptr);
    std::atomic<bool> opened{false}; // set on the player's reader
    PreviewEvents events;
    events.opened = [&](bool ok) { opened = ok; };
    ASSERT_EQ(player.Play(path("clip.mp4"), {}, events), 0);
    EXPECT_EQ(player.GetState(), PreviewPlayer::Playing);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 10; }));
    EXPECT_TRUE(opened);
    EXPECT_EQ(player.LengthSeconds(), 8);
    EXPECT_TRUE(player.HasPicture());
    EXPECT_TRUE(player.HasSound());
    EXPECT_EQ(openDescriptors(file("clip.mp4")), 1);

    // Paused: no picture comes and the place stays.
    player.TogglePause();
    EXPECT_EQ(player.GetState(), PreviewPlayer::Paused);
    std::this_thread::sleep_for(100ms); // a picture on its way may still land
    const size_t shownAtPause = picture.count();
    const double placeAtPause = player.Position();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(picture.count(), shownAtPause);
    EXPECT_DOUBLE_EQ(player.Position(), placeAtPause);

    // Resumed: pictures come again, from where it was.
    player.TogglePause();
    EXPECT_EQ(player.GetState(), PreviewPlayer::Playing);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= shownAtPause + 5; }));
    EXPECT_GE(player.Position(), placeAtPause);
    EXPECT_LT(player.Position(), placeAtPause + 2);

    // To 5 s: the pictures go on from there, the key frame at 4 s being decoded forward.
    const size_t beforeSeek = picture.count();
    player.Seek(5);
    EXPECT_EQ(player.PositionSeconds(), 5);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() > beforeSeek + 2; }));
    {
        std::lock_guard lk(picture.m);
        std::vector<double> after(picture.times.begin() + beforeSeek, picture.times.end());
        const auto firstAtNewPlace =
            std::find_if(after.begin(), after.end(), [](double t) { return t >= 4.5; });
        ASSERT_NE(firstAtNewPlace, after.end());
        EXPECT_NEAR(*firstAtNewPlace, 5.0, 0.05);
    }
    EXPECT_GE(player.Position(), 5.0);
    EXPECT_LT(player.Position(), 6.0);

    player.Stop();
    EXPECT_EQ(player.GetState(), PreviewPlayer::Stopped);
    EXPECT_EQ(PreviewPlayer::LiveFiles(), 0);
    EXPECT_EQ(openDescriptors(file("clip.mp4")), 0);
    EXPECT_EQ(player.PositionSeconds(), 0);
}

TEST_F(PreviewPlayerTest, APausedPlayerShowsThePictureOfThePlaceSought) {
    PictureCatcher picture;
    PreviewPlayer player(&picture, nullptr);
    ASSERT_EQ(player.Play(path("clip.mp4")), 0);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 2; }));
    player.TogglePause();
    player.Seek(6);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.lastTime() >= 5.9; }));
    EXPECT_NEAR(picture.lastTime(), 6.0, 0.05);
    std::this_thread::sleep_for(300ms);
    EXPECT_NEAR(picture.lastTime(), 6.0, 0.05); // and stays there, paused
    EXPECT_EQ(player.GetState(), PreviewPlayer::Paused);
    EXPECT_EQ(player.PositionSeconds(), 6);
}

TEST_F(PreviewPlayerTest, TheFirstPictureIsTheFilesFirstPicture) {
    PictureCatcher picture(160, 120);
    PreviewPlayer player(&picture, nullptr);
    ASSERT_EQ(player.Play(path("clip.mp4")), 0);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 1; }));
    player.Stop();
    // The same picture as ffmpeg decodes and scales it.
    const QString raw = file("first.bgra");
    ASSERT_TRUE(RunFfmpeg({"-i", file("clip.mp4"), "-frames:v", "1", "-vf", "scale=160:120:flags=bilinear",
                           "-f", "rawvideo", "-pix_fmt", "bgra"},
                          raw));
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray want = f.readAll();
    ASSERT_EQ(picture.width, 160);
    ASSERT_EQ(picture.height, 120);
    ASSERT_EQ(size_t(want.size()), picture.first.size());
    double diff = 0;
    for (size_t i = 0; i < picture.first.size(); ++i)
        if (i % 4 != 3) diff += std::abs(int(uint8_t(want[int(i)])) - int(picture.first[i]));
    EXPECT_LT(diff / (picture.first.size() * 3 / 4), 4.0);
    // And it is the colour bars, not a blank: the top row runs through several colours.
    int changes = 0;
    for (int x = 4; x < 160; x += 4)
        if (std::abs(int(picture.first[x * 4 + 1]) - int(picture.first[(x - 4) * 4 + 1])) > 40) ++changes;
    EXPECT_GE(changes, 4);
}

TEST_F(PreviewPlayerTest, PicturesKeepTheirShape) {
    const struct {
        const char* name;
        QStringList make;
        int width, height; // in a 320x320 area
    } cases[] = {
        {"odd.mp4",
         {"-f", "lavfi", "-i", "testsrc=size=321x241:rate=25:duration=1", "-c:v", "mpeg4"},
         320,
         240},
        {"wide.mkv",
         {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-vf", "setsar=2", "-c:v", "mpeg4"},
         320,
         120},
        // Frames at uneven times: the first ten, then every third.
        {"vfr.mp4",
         {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-vf",
          "select='lt(n\\,10)+not(mod(n\\,3))'", "-fps_mode", "vfr", "-c:v", "libx264"},
         320,
         180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(MakeMedia(file(c.name), c.make));
        PictureCatcher picture(320, 320);
        PreviewPlayer player(&picture, nullptr);
        Waiter ended;
        std::atomic<bool> atEnd{false};
        PreviewEvents events;
        events.ended = [&] {
            atEnd = true;
            ended.notify();
        };
        // Unpaced, so that every picture is drawn however slow the machine (a sanitizer).
        PreviewOptions unpaced;
        unpaced.paced = false;
        ASSERT_EQ(player.Play(path(c.name), unpaced, events), 0);
        ASSERT_TRUE(ended.waitFor([&] { return atEnd.load(); }));
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_GE(picture.count(), 10u);
        EXPECT_EQ(player.GetState(), PreviewPlayer::Stopped);
        std::lock_guard lk(picture.m);
        EXPECT_TRUE(std::is_sorted(picture.times.begin(), picture.times.end()));
    }
}

TEST_F(PreviewPlayerTest, BadFilesEndQuietly) {
    // Sound alone: a black picture, and the place moves on with the wall clock.
    ASSERT_TRUE(MakeMedia(file("sound.mp3"), {"-f", "lavfi", "-i", "sine=duration=2"}));
    // Half of a stream that can be read as far as it goes.
    ASSERT_TRUE(MakeMedia(file("whole.ts"), {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                                             "-c:v", "mpeg2video", "-q:v", "5"}));
    {
        QFile whole(file("whole.ts"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        QFile half(file("half.ts"));
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write(whole.read(whole.size() / 2));
    }
    {
        QFile garbage(file("garbage.avi"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes(100000, 0);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) ^ (i >> 3));
        garbage.write(bytes);
    }
    const struct {
        const char* name;
        bool opens;
        bool picture;
        double lastPicture; // the time of the last picture drawn, -1 none
    } cases[] = {
        {"sound.mp3", true, false, -1},
        {"half.ts", true, true, 1.5},
        {"garbage.avi", false, false, -1},
        {"missing.mp4", false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PictureCatcher picture;
        PreviewPlayer player(&picture, nullptr);
        Waiter done;
        std::atomic<int> openedEvents{0}, endedEvents{0};
        std::atomic<bool> openedOk{false};
        PreviewEvents events;
        events.opened = [&](bool ok) {
            ++openedEvents;
            openedOk = ok;
            done.notify();
        };
        events.ended = [&] {
            ++endedEvents;
            done.notify();
        };
        ASSERT_EQ(player.Play(path(c.name), {}, events), 0);
        if (c.opens) {
            double heard = 0;
            ASSERT_TRUE(done.waitFor([&] {
                heard = std::max(heard, player.Position());
                return endedEvents > 0;
            }));
            EXPECT_TRUE(openedOk);
            if (!c.picture) {
                EXPECT_GE(heard, 1.0); // the place moved on while it played
            }
        } else {
            ASSERT_TRUE(done.waitFor([&] { return openedEvents > 0; }));
            EXPECT_FALSE(openedOk);
            EXPECT_TRUE(player.OpenFailed());
            EXPECT_EQ(endedEvents.load(), 0);
        }
        EXPECT_EQ(openedEvents.load(), 1);
        EXPECT_EQ(player.GetState(), PreviewPlayer::Stopped);
        EXPECT_EQ(player.HasPicture(), c.picture);
        EXPECT_EQ(picture.black, !c.picture);
        if (c.lastPicture >= 0) {
            EXPECT_GE(picture.lastTime(), c.lastPicture);
        } else {
            EXPECT_EQ(picture.count(), 0u);
        }
        player.Stop();
        EXPECT_EQ(PreviewPlayer::LiveFiles(), 0);
    }
}

TEST_F(PreviewPlayerTest, TheSoundOutputIsTheClock) {
    PictureCatcher picture;
    PacedSound sound;
    PreviewPlayer player(&picture, &sound);
    ASSERT_EQ(player.Play(path("clip.mp4")), 0);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 25; }));
    {
        std::lock_guard lk(sound.m);
        EXPECT_TRUE(sound.opened);
        EXPECT_EQ(sound.rate, 44100);
        EXPECT_EQ(sound.channels, 1);
    }
    // The picture follows the sound: the last one drawn is of the time heard.
    EXPECT_NEAR(picture.lastTime(), sound.Heard(), 0.15);
    EXPECT_NEAR(player.Position(), sound.Heard(), 0.15);

    // Paused, the output is paused and nothing moves.
    player.TogglePause();
    ASSERT_TRUE(picture.waiter.waitFor([&] {
        std::lock_guard lk(sound.m);
        return sound.paused;
    }));
    const double heard = sound.Heard();
    std::this_thread::sleep_for(300ms);
    EXPECT_DOUBLE_EQ(sound.Heard(), heard);
    player.TogglePause();

    // A seek drops what waits to be heard; the sound and pictures go on from the new place.
    player.Seek(6);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.lastTime() >= 6.5; }));
    {
        std::lock_guard lk(sound.m);
        EXPECT_EQ(sound.flushes, 1);
    }
    EXPECT_NEAR(player.Position(), 6.0 + sound.Heard(), 0.15);
    // (Pictures passed over for being late depend on the machine's speed: the benchmark
    // counts them.)
    player.Stop();
    std::lock_guard lk(sound.m);
    EXPECT_FALSE(sound.opened);
}

TEST_F(PreviewPlayerTest, AFileTakenOffTheDiskEndsItsRun) {
    const QString copy = file("gone.mp4");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(file("clip.mp4"), copy));
    PictureCatcher picture;
    PreviewPlayer player(&picture, nullptr);
    Waiter done;
    std::atomic<int> gone{0}, ended{0};
    PreviewEvents events;
    events.gone = [&] {
        ++gone;
        done.notify();
    };
    events.ended = [&] { ++ended; };
    ASSERT_EQ(player.Play(copy.toStdString(), {}, events), 0);
    ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 2; }));
    // It would read on through the open handle; it is stopped instead.
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(done.waitFor([&] { return gone > 0; }));
    EXPECT_EQ(player.GetState(), PreviewPlayer::Stopped);
    EXPECT_LT(player.Position(), 4);
    player.Stop();
    EXPECT_EQ(gone.load(), 1);
    EXPECT_EQ(ended.load(), 0);
    EXPECT_EQ(PreviewPlayer::LiveFiles(), 0);
}

TEST_F(PreviewPlayerTest, AFileOnAHungDriveStopsAtOnceAndReachesNothingLater) {
    test::HungMount drive(file("hung"));
    if (!drive.ok()) GTEST_SKIP() << drive.why().toStdString();
    PictureCatcher picture;
    PacedSound sound;
    std::atomic<int> events{0};
    {
        PreviewPlayer player(&picture, &sound);
        PreviewEvents ev;
        ev.opened = [&](bool) { ++events; };
        ev.ended = [&] { ++events; };
        ASSERT_EQ(player.Play(drive.file("stuck.mp4").toStdString(), {}, ev), 0);
        drive.waitForCallers(1); // the opening waits in the kernel, where no interrupt reaches it
        // Stop answers within the grace, the reader let go; the player plays the next file.
        const auto before = std::chrono::steady_clock::now();
        player.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
        EXPECT_EQ(player.GetState(), PreviewPlayer::Stopped);
        ASSERT_EQ(player.Play(path("clip.mp4")), 0);
        ASSERT_TRUE(picture.waiter.waitFor([&] { return picture.count() >= 2; }));
        player.Stop();
    }
    const size_t drawn = picture.count();
    const int blacks = picture.blacks;
    // The drive answers at last (with an error): the old reader ends without a word to the
    // outputs or the events, and lets the file go.
    drive.release();
    ASSERT_TRUE(picture.waiter.waitFor([&] { return PreviewPlayer::LiveFiles() == 0; }));
    EXPECT_EQ(events.load(), 0);
    EXPECT_EQ(picture.count(), drawn);
    EXPECT_EQ(picture.blacks, blacks);
}

} // namespace
