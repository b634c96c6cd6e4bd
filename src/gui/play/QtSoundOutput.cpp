/*
 * Carries the preview player's 16-bit samples to a QAudioSink that lives on a thread of its own.
 * Write copies frames into a shared Ring under its mutex, and the sink pulls them through
 * Feeder::readData, which also records how many seconds it has handed over and how much of that
 * still waits in the sink's buffer. Heard runs that estimate on with the steady clock between
 * pulls and holds it while paused. Open, SetPaused, Flush and Close change the ring at once and
 * queue every sink call to m_home's thread, so the sink is only touched there.
 */
#include "QtSoundOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace rb::gui {

namespace {
// Seconds on the steady clock; only differences between two readings are used, so its zero point
// never matters.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

// The samples between the player and the sink, and what the sink has made of them.
struct QtSoundOutput::Ring {
    std::mutex m;
    // Open sizes it to a quarter second of frames (44100 Hz stereo: 11025 × 4 = 44100 bytes) and
    // Close empties it; while it is empty, Write takes nothing.
    std::vector<char> bytes; // a quarter of a second
    // head is where the sink reads next; used counts the bytes waiting from there on, wrapping
    // past the end of bytes.
    size_t head = 0, used = 0;
    int rate = 44100;
    // Two bytes per channel, since Open always asks for Int16 samples; these defaults hold only
    // until Open.
    int frameBytes = 4;
    // Since Open or the last Flush, all in seconds.
    double pulled = 0;    // read out by the sink
    double heardAt = 0;   // heard at the last pull ...
    double stamp = Now(); // ... at this time
    bool paused = false;
    // Atomic because the sink's thread sets it and Failed reads it without the lock.
    std::atomic<bool> failed{false};

    // Keeps the buffer's size and starts the clock again; the caller holds m.
    void reset() {
        head = used = 0;
        pulled = heardAt = 0;
        stamp = Now();
    }
    // Example: heardAt 0.85 s stamped 0.1 s ago gives 0.95 s; after 0.3 s it would be 1.15 s, but
    // the clamp to pulled (say 1.0 s) stops it, since nothing not yet pulled can have been heard.
    double heard() const {
        const double h = paused ? heardAt : heardAt + (Now() - stamp);
        return std::clamp(h, 0.0, pulled);
    }
};

// What the sink pulls from: the ring; nothing while it is empty (the sink waits and asks again).
class QtSoundOutput::Feeder : public QIODevice {
public:
    // The ring is shared, so it stays alive for as long as any queued sink work still holds it.
    Feeder(std::shared_ptr<Ring> ring, QObject* parent) : QIODevice(parent), m_ring(std::move(ring)) {}
    // Set right after construction; readData uses it to measure how full the sink's buffer is.
    QAudioSink* sink = nullptr;

protected:
    // Runs on the sink's thread. Example: pulled 2.0 s at 44100 Hz stereo with 26460 bytes still
    // buffered: 26460 / 176400 = 0.15 s, so heardAt is 1.85 s.
    qint64 readData(char* data, qint64 max) override {
        Ring& r = *m_ring;
        std::lock_guard lk(r.m);
        // Bytes given to the sink but not yet heard: its buffer less the room left in it.
        const qint64 buffered = sink ? qMax<qint64>(0, sink->bufferSize() - sink->bytesFree()) : 0;
        r.heardAt = qMax(0.0, r.pulled - double(buffered) / (double(r.rate) * r.frameBytes));
        r.stamp = Now();
        size_t n = std::min<size_t>(size_t(max), r.used);
        // Whole frames only, so the sink never gets half a sample.
        n -= n % size_t(r.frameBytes);
        // The copy wraps in two pieces: with 44100 bytes, head 44000 and n 400, 100 bytes come
        // from the end and 300 from the start, and head becomes 300.
        const size_t first = std::min(n, r.bytes.size() - r.head);
        std::memcpy(data, r.bytes.data() + r.head, first);
        std::memcpy(data + first, r.bytes.data(), n - first);
        r.head = (r.head + n) % r.bytes.size();
        r.used -= n;
        r.pulled += double(n) / (double(r.rate) * r.frameBytes);
        return qint64(n);
    }
    // The device is read-only; any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 bytesAvailable() const override {
        std::lock_guard lk(m_ring->m);
        return qint64(m_ring->used) + QIODevice::bytesAvailable();
    }

private:
    std::shared_ptr<Ring> m_ring;
};

// The default device is taken once; m_home moves to the sound thread, so sinks parented to it live
// there.
QtSoundOutput::QtSoundOutput()
    : m_device(QMediaDevices::defaultAudioOutput()), m_ring(std::make_shared<Ring>()) {
    m_home = new QObject;
    m_home->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("preview sound"));
    m_thread.start();
}

QtSoundOutput::~QtSoundOutput() {
    // The sink goes on its own thread, which never waits for this one.
    QMetaObject::invokeMethod(
        m_home, [home = m_home] { delete home; }, Qt::BlockingQueuedConnection);
    // Quits only after the blocking call has deleted m_home and its sinks; the wait keeps the
    // thread from being destroyed while running.
    m_thread.quit();
    m_thread.wait();
}

// Returns false without a device or for a format the device refuses. A true return comes before
// the sink has started; a sink that then fails to open shows up only through Failed.
bool QtSoundOutput::Open(int sampleRate, int channels) {
    if (m_device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!m_device.isFormatSupported(format)) return false;
    {
        std::lock_guard lk(m_ring->m);
        m_ring->rate = sampleRate;
        m_ring->frameBytes = 2 * channels;
        m_ring->bytes.assign(size_t(sampleRate / 4) * m_ring->frameBytes, 0);
        m_ring->paused = false;
        m_ring->failed = false;
        m_ring->reset();
    }
    // Queued to m_home's thread; the lambda captures copies, so the caller need not wait.
    QMetaObject::invokeMethod(m_home, [home = m_home, ring = m_ring, device = m_device, format] {
        // A second Open replaces the earlier sink instead of adding another.
        for (QAudioSink* old : home->findChildren<QAudioSink*>())
            delete old;
        auto* sink = new QAudioSink(device, format, home);
        // A buffer of 150 ms (bytesForDuration takes microseconds): 26460 bytes at 44100 Hz
        // stereo.
        sink->setBufferSize(format.bytesForDuration(150000));
        auto* feeder = new Feeder(ring, sink);
        feeder->sink = sink;
        feeder->open(QIODevice::ReadOnly);
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, ring](QAudio::State s) {
            // A device that goes away stops the sink with an error; the player goes on silently.
            if (s == QAudio::StoppedState && sink->error() != QAudio::NoError &&
                sink->error() != QAudio::UnderrunError)
                ring->failed = true;
        });
        sink->start(feeder);
        if (sink->error() == QAudio::OpenError || sink->error() == QAudio::FatalError) ring->failed = true;
    });
    return true;
}

// Takes as many whole frames as fit and returns how many it took; the caller keeps the rest.
// Example: 44100 bytes with 43000 used leaves 1100 bytes, so 1000 frames offered gives 275 taken.
size_t QtSoundOutput::Write(const int16_t* samples, size_t frames) {
    Ring& r = *m_ring;
    std::lock_guard lk(r.m);
    if (r.bytes.empty()) return 0;
    const size_t fb = size_t(r.frameBytes);
    const size_t n = std::min(frames, (r.bytes.size() - r.used) / fb) * fb;
    const auto* src = reinterpret_cast<const char*>(samples);
    const size_t tail = (r.head + r.used) % r.bytes.size();
    const size_t first = std::min(n, r.bytes.size() - tail);
    std::memcpy(r.bytes.data() + tail, src, first);
    std::memcpy(r.bytes.data(), src + first, n - first);
    r.used += n;
    return n / fb;
}

double QtSoundOutput::Heard() const {
    std::lock_guard lk(m_ring->m);
    return m_ring->heard();
}

// Freezes or restarts the estimate at this moment. An unchanged state returns before anything is
// queued, so the sink is never suspended or resumed twice.
void QtSoundOutput::SetPaused(bool paused) {
    {
        std::lock_guard lk(m_ring->m);
        if (paused == m_ring->paused) return;
        m_ring->heardAt = m_ring->heard();
        m_ring->stamp = Now();
        m_ring->paused = paused;
    }
    QMetaObject::invokeMethod(m_home, [home = m_home, paused] {
        for (QAudioSink* sink : home->findChildren<QAudioSink*>()) {
            if (paused)
                sink->suspend();
            else
                sink->resume();
        }
    });
}

// Counts start again from zero, so Heard restarts with the next samples.
void QtSoundOutput::Flush() {
    {
        std::lock_guard lk(m_ring->m);
        m_ring->reset();
    }
    // What the sink already holds goes too: it starts pulling afresh.
    QMetaObject::invokeMethod(m_home, [home = m_home] {
        for (QAudioSink* sink : home->findChildren<QAudioSink*>()) {
            auto* feeder = sink->findChild<Feeder*>();
            // A stop and start would lose the paused state, so it is read first and put back.
            const bool paused = sink->state() == QAudio::SuspendedState;
            sink->stop();
            sink->start(feeder);
            if (paused) sink->suspend();
        }
    });
}

// Emptying bytes makes Write take nothing until the next Open; the sinks are stopped and deleted
// on their own thread, and their feeders go with them.
void QtSoundOutput::Close() {
    {
        std::lock_guard lk(m_ring->m);
        m_ring->reset();
        m_ring->bytes.clear();
    }
    QMetaObject::invokeMethod(m_home, [home = m_home] {
        for (QAudioSink* sink : home->findChildren<QAudioSink*>()) {
            sink->stop();
            delete sink;
        }
    });
}

// Read without the lock; the flag is atomic.
bool QtSoundOutput::Failed() const {
    return m_ring->failed;
}

} // namespace rb::gui
