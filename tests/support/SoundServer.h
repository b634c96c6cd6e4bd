#pragma once
// A sound server of the test's own: PulseAudio in a temporary folder, with a null sink to play
// into and a microphone that hears a steady 440 Hz sine. The sine is written in real time into
// the microphone's pipe, 10 ms at a time; what the pipe cannot take is dropped, so the
// microphone never runs ahead of the clock nor hands over a backlog when a recording starts.
//
// Sound clients of this process (Qt Multimedia included) and its children reach it through
// PULSE_SERVER, which must be set before the first one connects: Qt keeps one connection per
// process. A machine without pulseaudio gets a reason instead, and the tests skip.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace rb::test {

class SoundServer {
public:
    static constexpr double kFrequency = 440.0;

    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and the microphone; false, with the reason, when it cannot.
    bool start(QString* why);
    // Points this process's (and its children's) sound clients at the server.
    void exportEnvironment() const;
    // Points them at no server at all: no sound device is found.
    static void exportNoServer(const QString& folder);
    // Unplugs the microphone, as a device that goes away while it records.
    bool unplugMicrophone();
    // Plugs it in again.
    bool plugMicrophone();
    void stop();

    QString address() const { return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/native"); }

private:
    void feed();
    bool pactl(const QStringList& args);
    bool openPipe();
    // The server's process is still there (reaped once it has ended).
    bool running();
    void closePipe();

    QTemporaryDir m_dir;
    pid_t m_server = -1;
    std::mutex m_fifoLock;
    int m_fifo = -1; // the microphone's pipe, under m_fifoLock
    std::atomic<bool> m_stop{false};
    std::thread m_feeder;
};

// The server for a whole test program: register it before the tests run,
//     static auto* const g_sound = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);
// It starts before the first test (and so before any sound client connects), exports its
// address, and stops after the last. A test without one skips with the reason.
class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
    static SoundServer* server() { return s_server; }
    static const QString& reason() { return s_reason; }

private:
    static inline SoundServer* s_server = nullptr;
    static inline QString s_reason;
};

} // namespace rb::test
