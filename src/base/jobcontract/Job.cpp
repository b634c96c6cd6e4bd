#include "Job.h"

#include <condition_variable>
#include <thread>

namespace rb::job {

namespace {
std::atomic<RunId> g_lastRun{0};
// The run whose event this thread is delivering now, so that an event that leaves its own run
// does not wait for itself.
thread_local const RunState* t_delivering = nullptr;
} // namespace

// One run: what its worker, its watchdog and its owner share. The next run gets a new one.
struct RunState {
    RunId id = 0;
    Deliver deliver;
    Event unfinished;
    std::atomic<bool> abort{false};

    std::mutex m;
    std::condition_variable cv;
    int sending = 0;       // events being delivered this moment
    bool closed = false;   // nothing more is delivered: the done event was given, or the run left
    bool returned = false; // the worker's body has returned, and what it held is gone
    bool letGo = false;    // the worker is not waited for
    bool watched = false;  // an abort's watchdog is counting the grace
    std::thread worker;
    std::thread::id workerId;
    std::thread watchdog;

    ~RunState() {
        // The last holder may be the worker itself, after its owner went away without waiting.
        if (worker.joinable()) worker.detach();
        if (watchdog.joinable()) watchdog.detach();
    }

    void send(Event event) {
        {
            std::lock_guard l(m);
            if (closed) return;
            ++sending;
        }
        struct Sent {
            RunState* s;
            const RunState* before = t_delivering;
            ~Sent() {
                t_delivering = before;
                std::lock_guard l(s->m);
                if (--s->sending == 0) s->cv.notify_all();
            }
        } sent{this};
        t_delivering = this;
        call(std::move(event));
    }

    // Ends the delivery: after any event being delivered, `done` (when given) is the last one.
    // False when the run was closed already.
    bool close(Event done, bool byWatchdog = false) {
        {
            std::unique_lock l(m);
            const int mine = t_delivering == this ? 1 : 0;
            cv.wait(l, [&] { return sending <= mine; });
            if (closed) return false;
            closed = true;
            if (byWatchdog) letGo = true;
            cv.notify_all();
        }
        if (done) call(std::move(done));
        return true;
    }

    void call(Event event) {
        if (deliver)
            deliver(id, std::move(event));
        else if (event)
            event();
    }

    // Joins the worker and the watchdog, or lets go of them where they may not end soon (or
    // where the caller is one of them).
    void reap() {
        std::thread w, d;
        {
            std::lock_guard l(m);
            const auto self = std::this_thread::get_id();
            if (worker.joinable()) {
                if (worker.get_id() == self || (letGo && !returned))
                    worker.detach();
                else
                    w = std::move(worker);
            }
            if (watchdog.joinable()) {
                if (watchdog.get_id() == self)
                    watchdog.detach();
                else
                    d = std::move(watchdog);
            }
        }
        if (w.joinable()) w.join();
        if (d.joinable()) d.join();
    }
};

RunId Run::Id() const {
    return m_state->id;
}

const std::atomic<bool>& Run::AbortFlag() const {
    return m_state->abort;
}

void Run::Send(Event event) {
    m_state->send(std::move(event));
}

Job::~Job() {
    Abort();
    Wait();
}

std::shared_ptr<RunState> Job::current() const {
    std::lock_guard lock(m_lock);
    return m_run;
}

RunId Job::Start(Work work, Deliver deliver) {
    std::shared_ptr<RunState> last;
    auto s = std::make_shared<RunState>();
    {
        std::lock_guard lock(m_lock);
        if (m_run) {
            std::lock_guard l(m_run->m);
            if (!m_run->closed) return 0;
        }
        last = std::move(m_run);
        s->id = ++g_lastRun;
        s->deliver = std::move(deliver);
        s->unfinished = std::move(work.unfinished);
        m_run = s;
        std::lock_guard l(s->m);
        // The worker holds its own run's state and its work, nothing of the job.
        s->worker = std::thread([s, body = std::move(work.body)] {
            Run run(s);
            Event done;
            try {
                done = body(run);
            } catch (...) {
                done = s->unfinished;
            }
            if (!done) done = s->unfinished;
            s->close(std::move(done));
            std::lock_guard l(s->m);
            s->returned = true;
            s->cv.notify_all();
        });
        s->workerId = s->worker.get_id();
    }
    // The last run's worker is past its done event (or let go); it ends on its own.
    if (last) last->reap();
    return s->id;
}

void Job::Abort() {
    const auto s = current();
    if (!s) return;
    s->abort.store(true);
    std::lock_guard l(s->m);
    if (s->closed || s->watched) return;
    s->watched = true;
    s->watchdog = std::thread([s] {
        std::unique_lock l(s->m);
        if (s->cv.wait_for(l, kAbortGrace, [&] { return s->closed; })) return;
        l.unlock();
        s->close(s->unfinished, true);
    });
}

void Job::Wait() {
    const auto s = current();
    if (!s) return;
    {
        std::unique_lock l(s->m);
        if (s->workerId == std::this_thread::get_id() && !s->closed) return;
        s->cv.wait(l, [&] { return s->closed; });
    }
    s->reap();
}

void Job::Leave() {
    const auto s = current();
    if (!s) return;
    s->close(nullptr);
    s->abort.store(true);
    {
        std::lock_guard l(s->m);
        if (!s->returned) s->letGo = true;
    }
    s->reap();
}

void Job::Stop() {
    const auto s = current();
    if (!s) return;
    s->close(nullptr);
    s->abort.store(true);
    {
        // A worker let go before is not given a second grace.
        std::unique_lock l(s->m);
        if (!s->letGo && s->workerId != std::this_thread::get_id() &&
            !s->cv.wait_for(l, kAbortGrace, [&] { return s->returned; }))
            s->letGo = true;
    }
    s->reap();
}

bool Job::Running() const {
    const auto s = current();
    if (!s) return false;
    std::lock_guard l(s->m);
    return !s->closed;
}

} // namespace rb::job
