/*
 * Signal handlers can reach only file-scope state, so the pipe, the count, the first signal and
 * the saved actions live here rather than in the object. The constructor installs the pipe and the
 * handlers. The handler counts each signal and writes a byte to the pipe. The notifier's slot
 * drains the pipe and emits the signal on the loop. The destructor restores the old handlers and
 * closes the pipe.
 */
#include "StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace rb {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
// sig_atomic_t lets the handler write these and the loop read them without tearing.
volatile std::sig_atomic_t g_count = 0;
volatile std::sig_atomic_t g_first = 0;
void (*volatile g_atSecond)() = nullptr;
// Index-matched to kStopSignals; the destructor puts these back.
struct sigaction g_before[std::size(kStopSignals)];
struct sigaction g_pipeBefore;

void onStop(int sig) {
    g_count = g_count + 1;
    // A second signal of any of the three kinds ends at once, e.g. SIGTERM (15) exits with 143.
    if (g_count >= 2) {
        if (g_atSecond) g_atSecond();
        ::_exit(128 + sig);
    }
    g_first = sig;
    const char c = 1;
    // The write end is non-blocking, so a full pipe drops the byte rather than stalling the
    // handler.
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}

} // namespace

StopSignals::StopSignals(void (*atSecond)(), QObject* parent) : QObject(parent) {
    // A second instance or a failed pipe leaves m_notifier null, so the destructor then does
    // nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_count = 0;
    g_first = 0;
    g_atSecond = atSecond;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Reading until the non-blocking pipe is empty stops the notifier firing again.
        while (::read(g_pipe[0], buf, sizeof buf) > 0) {
        }
        emit stopRequested(int(g_first));
    });
    struct sigaction sa {};
    sa.sa_handler = onStop;
    sigemptyset(&sa.sa_mask);
    // Calls interrupted by the first signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &sa, &g_before[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &g_pipeBefore);
}

StopSignals::~StopSignals() {
    if (!m_notifier) return;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &g_before[i], nullptr);
    ::sigaction(SIGPIPE, &g_pipeBefore, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_atSecond = nullptr;
}

int StopSignals::first() const {
    return int(g_first);
}

} // namespace rb
