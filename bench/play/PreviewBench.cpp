// The preview player, two figures:
//  1. A 20-second 1280x720 H.264 + AAC clip played as fast as it decodes (no pacing) into an
//     offscreen picture target, against `ffmpeg -i clip -f null -` on the same file (the median
//     of a few runs of each, taken in turn).
//  2. A 640x480 clip played at its own pace into the preview area of the window: the longest
//     stall of the window's event loop (a 1 ms timer measures the gaps) and the pictures
//     dropped for being late.
//   rb-bench-preview [RUNS] [AREA_WIDTH AREA_HEIGHT]    defaults: 3, 640 360
#include "gui/play/PreviewScreen.h"
#include "gui/play/QtSoundOutput.h"
#include "media/play/PreviewPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace rb;

namespace {

bool ffmpeg(const QStringList& args) {
    return QProcess::execute("ffmpeg", QStringList{"-v", "error", "-y"} + args) == 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Takes each picture as the window's preview does (a copy), and shows nothing.
class Offscreen : public media::PictureTarget {
public:
    Offscreen(int w, int h) : m_w(w), m_h(h) {}
    void AreaSize(int* w, int* h) const override {
        *w = m_w;
        *h = m_h;
    }
    void Show(const media::PreviewPicture& p) override {
        m_copy.resize(size_t(p.stride) * p.height);
        std::copy(p.pixels, p.pixels + m_copy.size(), m_copy.begin());
        ++pictures;
    }
    void ShowBlack() override {}
    std::atomic<long> pictures{0};

private:
    int m_w, m_h;
    std::vector<uint8_t> m_copy;
};

// Plays the file unpaced to its end; the seconds it took and the pictures drawn.
double decodeThroughPlayer(const QString& clip, int w, int h, long* pictures) {
    Offscreen target(w, h);
    media::PreviewPlayer player(&target, nullptr);
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    media::PreviewEvents events;
    events.ended = [&] {
        std::lock_guard lk(m);
        ended = true;
        cv.notify_all();
    };
    media::PreviewOptions options;
    options.paced = false;
    QElapsedTimer t;
    t.start();
    if (player.Play(clip.toStdString(), options, events) != 0) return -1;
    {
        std::unique_lock lk(m);
        cv.wait(lk, [&] { return ended; });
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    player.Stop();
    *pictures = target.pictures;
    return seconds;
}

double decodeThroughFfmpeg(const QString& clip) {
    QElapsedTimer t;
    t.start();
    if (!ffmpeg({"-i", clip, "-f", "null", "-"})) return -1;
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int areaW = argc > 3 ? std::atoi(argv[2]) : 640;
    const int areaH = argc > 3 ? std::atoi(argv[3]) : 360;
    QTemporaryDir dir;
    const QString hd = dir.filePath("hd.mp4");
    const QString sd = dir.filePath("sd.mp4");
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=48000:duration=20", "-ac", "2", "-c:v", "libx264",
                 "-pix_fmt", "yuv420p", "-c:a", "aac", hd}) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=10", "-f", "lavfi", "-i",
                 "sine=frequency=440:sample_rate=44100:duration=10", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                 "-c:a", "aac", sd})) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }

    // 1. Decoding speed, the two in turn.
    std::vector<double> player, peer;
    long pictures = 0;
    for (int i = 0; i < runs; ++i) {
        player.push_back(decodeThroughPlayer(hd, areaW, areaH, &pictures));
        peer.push_back(decodeThroughFfmpeg(hd));
        if (player.back() < 0 || peer.back() < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    }
    const double p = median(player), f = median(peer);
    std::printf("20 s 1280x720 H.264 + AAC, unpaced, pictures scaled to fit %dx%d (median of %d):\n", areaW,
                areaH, runs);
    std::printf("  preview player  %.2f s  (%ld pictures)\n", p, pictures);
    std::printf("  ffmpeg -f null  %.2f s\n", f);
    std::printf("  ratio player / ffmpeg: %.2f\n", p / f);

    // 2. At its own pace into the window's preview area.
    gui::PreviewScreen screen;
    screen.setFixedSize(640, 480);
    screen.show();
    gui::QtSoundOutput sound;
    media::PreviewPlayer paced(&screen, &sound);
    bool ended = false;
    media::PreviewEvents events;
    events.ended = [&] { ended = true; };
    // The events come to the window's thread, as a window would take them.
    auto deliver = [&app](job::RunId, job::Event e) {
        if (e) QMetaObject::invokeMethod(&app, std::move(e), Qt::QueuedConnection);
    };
    qint64 last = 0, worst = 0;
    QElapsedTimer loopClock;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = loopClock.elapsed();
        if (last) worst = std::max(worst, now - last);
        last = now;
        if (ended) app.quit();
    });
    loopClock.start();
    tick.start();
    if (paced.Play(sd.toStdString(), {}, events, deliver) != 0) return 1;
    app.exec();
    const media::PreviewStats st = paced.GetStats();
    paced.Stop();
    std::printf("10 s 640x480 at its own pace into a 640x480 preview (%s):\n",
                sound.HasDevice() ? "sound on the default device" : "no sound device: the wall clock");
    std::printf("  pictures drawn %lld, dropped %lld\n", static_cast<long long>(st.shown),
                static_cast<long long>(st.dropped));
    std::printf("  longest event-loop stall: %lld ms\n", static_cast<long long>(worst));
    return 0;
}
