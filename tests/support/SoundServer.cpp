/*
 * Runs a private PulseAudio server as a child process and keeps its microphone fed. start() writes
 * the server's script and a client setting into the temporary folder, then forks and execs
 * pulseaudio with an environment of its own. It waits for the socket and the pipe to appear, opens
 * the pipe and starts the feeder thread. Any failure goes through stop(), which ends the feeder,
 * closes the pipe and terminates the server. The pipe's handle is shared by the feeder and by
 * unplug and plug under m_fifoLock, and pactl drives the running server through its socket.
 */
#include "SoundServer.h"

#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rb::test {

namespace {
// The same arguments serve the server script and plugMicrophone(), which splits them on spaces, so
// no value may contain a space.
QString microphoneArgs(const QString& dir) {
    return QStringLiteral("source_name=microphone file=%1/mic.fifo format=s16le rate=44100 channels=1 "
                          "source_properties=device.description=Microphone")
        .arg(dir);
}
} // namespace

SoundServer::~SoundServer() {
    stop();
}

bool SoundServer::start(QString* why) {
    // Each early return goes through here, so whatever has started so far, such as the child
    // process, is stopped again.
    auto fail = [&](const QString& reason) {
        if (why) *why = reason;
        stop();
        return false;
    };
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        return fail(QStringLiteral("pulseaudio is not installed"));
    if (!m_dir.isValid()) return fail(QStringLiteral("no temporary folder"));
    const QString dir = m_dir.path();
    QFile conf(dir + QStringLiteral("/server.pa"));
    if (!conf.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write the server's settings"));
    conf.write(QStringLiteral("load-module module-null-sink sink_name=speakers "
                              "sink_properties=device.description=Speakers\n"
                              "load-module module-pipe-source %2\n"
                              "load-module module-native-protocol-unix auth-anonymous=1 socket=%1/native\n"
                              "set-default-sink speakers\n"
                              "set-default-source microphone\n")
                   .arg(dir, microphoneArgs(dir))
                   .toUtf8());
    conf.close();
    QFile client(dir + QStringLiteral("/client.conf"));
    // Keeps a client that cannot reach this server from starting one of its own.
    if (client.open(QIODevice::WriteOnly)) client.write("autospawn = no\n");
    client.close();

    // HOME and the runtime and config folders all point into the temporary folder, so the server
    // touches no files of the user's. Without PULSE_SERVER and the session bus, it does not look
    // for another server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
    env.remove(QStringLiteral("PULSE_SERVER"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Started with fork and exec rather than QProcess: Qt starts a program from a clone of the
    // calling thread that shares its memory, which leaves the thread sanitizer blind to that
    // thread's locks for the rest of the test program.
    std::vector<QByteArray> held;
    std::vector<char*> argv, envp;
    auto keep = [&held](const QString& text) {
        held.push_back(QFile::encodeName(text));
        return held.back().data();
    };
    // Every string the child needs is built before the fork, and the reserve keeps the vector from
    // reallocating, so the pointers taken by keep() stay valid. Ten arguments and the log path fit
    // in the margin beside the environment.
    held.reserve(64 + size_t(env.toStringList().size()));
    argv.push_back(keep(QStandardPaths::findExecutable(QStringLiteral("pulseaudio"))));
    for (const QString& a : {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                             QStringLiteral("--system=false"), QStringLiteral("--use-pid-file=no"),
                             QStringLiteral("--disallow-module-loading=no"), QStringLiteral("-n"),
                             QStringLiteral("-F"), dir + QStringLiteral("/server.pa"),
                             QStringLiteral("--log-target=stderr")})
        argv.push_back(keep(a));
    argv.push_back(nullptr);
    for (const QString& e : env.toStringList())
        envp.push_back(keep(e));
    envp.push_back(nullptr);
    const char* log = keep(dir + QStringLiteral("/server.log"));
    const pid_t pid = ::fork();
    // The child only calls prctl, open, dup2, execve and _exit, with nothing allocated.
    if (pid == 0) {
        // The server goes with the test program, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Only the original handle is close-on-exec; the dup2 copies are not, so stdout and stderr
        // stay open across the exec.
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid < 0) return fail(QStringLiteral("pulseaudio did not start"));
    m_server = pid;
    const QString socket = dir + QStringLiteral("/native");
    const QString fifo = dir + QStringLiteral("/mic.fifo");
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms for up to 15 s, and gives up at once if the child has already ended.
    while (!(QFileInfo::exists(socket) && QFileInfo::exists(fifo))) {
        if (!running() || t.elapsed() > 15000) {
            QFile out(QFile::decodeName(log));
            const QString said = out.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(out.readAll()) : QString();
            return fail(QStringLiteral("pulseaudio did not come up: ") + said.trimmed());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!openPipe()) return fail(QStringLiteral("cannot open the microphone's pipe"));
    m_stop = false;
    m_feeder = std::thread([this] { feed(); });
    return true;
}

bool SoundServer::openPipe() {
    const QString fifo = m_dir.path() + QStringLiteral("/mic.fifo");
    // A non-blocking write-only open of a FIFO fails, rather than waits, when no reader has it
    // open.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A small pipe holds little sound ahead of the clock.
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    std::lock_guard lock(m_fifoLock);
    m_fifo = fd;
    return true;
}

void SoundServer::feed() {
    using clock = std::chrono::steady_clock;
    constexpr int rate = 44100;
    const auto begin = clock::now();
    qint64 written = 0; // samples due so far, whether the pipe took them or not
    std::vector<std::int16_t> block;
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double elapsed = std::chrono::duration<double>(clock::now() - begin).count();
        // The number of samples due since the start, by wall-clock time. After 0.5 s it is 22050,
        // so each 10 ms pass adds about 441 samples.
        const qint64 due = qint64(elapsed * rate);
        block.clear();
        for (qint64 i = written; i < due; ++i)
            block.push_back(std::int16_t(16000 * std::sin(2 * M_PI * kFrequency * double(i) / rate)));
        written = due;
        // Under the lock: an unplugged microphone's pipe is never closed under a write (its
        // number could already name another file).
        std::lock_guard lock(m_fifoLock);
        // The pipe is non-blocking: a short or refused write just loses those samples. m_stop is
        // checked every 10 ms, so stop() joins within about that time.
        if (!block.empty() && m_fifo >= 0) [[maybe_unused]]
            const auto n = ::write(m_fifo, block.data(), block.size() * sizeof(std::int16_t));
    }
}

void SoundServer::exportEnvironment() const {
    qputenv("PULSE_SERVER", address().toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", (m_dir.path() + QStringLiteral("/client.conf")).toLocal8Bit());
}

void SoundServer::exportNoServer(const QString& folder) {
    QFile client(folder + QStringLiteral("/client.conf"));
    if (client.open(QIODevice::WriteOnly)) client.write("autospawn = no\n");
    // A socket path in `folder` that this code never creates.
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + folder + QStringLiteral("/no-server")).toLocal8Bit());
    qputenv("PULSE_CLIENTCONFIG", (folder + QStringLiteral("/client.conf")).toLocal8Bit());
}

// True only for exit code 0. RunProgram gives -1 when pactl did not start or ran longer than 10 s.
bool SoundServer::pactl(const QStringList& args) {
    return RunProgram(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + address()} + args,
                      nullptr, nullptr, 10000) == 0;
}

void SoundServer::closePipe() {
    std::lock_guard lock(m_fifoLock);
    if (m_fifo >= 0) ::close(m_fifo);
    m_fifo = -1;
}

// waitpid with WNOHANG returns 0 while the child lives. Once the child is reaped, or the pid is
// unknown, m_server becomes -1, so the pid is never waited on again. EINTR counts as still
// running.
bool SoundServer::running() {
    if (m_server <= 0) return false;
    int status = 0;
    const pid_t r = ::waitpid(m_server, &status, WNOHANG);
    if (r == m_server || (r < 0 && errno != EINTR)) {
        m_server = -1;
        return false;
    }
    return true;
}

// The pipe is closed first, so the feeder has nothing to write into while the module goes away.
bool SoundServer::unplugMicrophone() {
    closePipe();
    return pactl({QStringLiteral("unload-module"), QStringLiteral("module-pipe-source")});
}

bool SoundServer::plugMicrophone() {
    if (!pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-pipe-source")} +
               microphoneArgs(m_dir.path()).split(QLatin1Char(' '))))
        return false;
    // Makes the reloaded source the default again before reopening the pipe.
    return pactl({QStringLiteral("set-default-source"), QStringLiteral("microphone")}) && openPipe();
}

// The order matters: the feeder is joined before the pipe it writes is closed, then the server
// gets SIGTERM, 5 s to end, and SIGKILL. Calling stop() again finds nothing joinable and nothing
// running.
void SoundServer::stop() {
    m_stop = true;
    if (m_feeder.joinable()) m_feeder.join();
    closePipe();
    if (running()) {
        ::kill(m_server, SIGTERM);
        QElapsedTimer t;
        t.start();
        while (running() && t.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running()) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
            m_server = -1;
        }
    }
}

// On failure, s_reason holds why and s_server stays null, which tests read to skip.
void SoundServerEnvironment::SetUp() {
    auto* s = new SoundServer;
    if (!s->start(&s_reason)) {
        delete s;
        return;
    }
    s->exportEnvironment();
    s_server = s;
}

void SoundServerEnvironment::TearDown() {
    // Deleting the server runs stop() through its destructor.
    delete s_server;
    s_server = nullptr;
}

} // namespace rb::test
