#include "ConvertJob.h"

#include "Transcoder.h"

#include <chrono>
#include <condition_variable>

namespace rb::media {

// What the worker, the caller and an abort's watchdog share about one run.
struct ConvertJob::Run {
    ConvertEvents events;
    std::atomic<bool> abort{false};
    std::mutex m; // serialises the events, so that none follows the done event
    std::condition_variable cv;
    std::atomic<bool> finished{false};   // the done event was given (or is being given)
    std::atomic<bool> byWatchdog{false}; // ... without the worker, which was stuck

    void progress(int p, int s, double f) {
        std::lock_guard l(m);
        if (!finished && events.progress) events.progress(p, s, f);
    }
    void error(int code, const std::string& text) {
        std::lock_guard l(m);
        if (!finished && events.error) events.error(code, text);
    }
    void taken() {
        std::lock_guard l(m);
        if (!finished && events.destinationTaken) events.destinationTaken();
    }
    void done(bool produced, bool watchdog) {
        std::lock_guard l(m);
        if (finished) return;
        byWatchdog = watchdog;
        finished = true;
        // Called with the lock held; a done handler that starts the next run gets a new Run,
        // and reads this one's flags without the lock.
        if (events.done) events.done(produced);
        cv.notify_all();
    }
};

ConvertJob::~ConvertJob() {
    Abort();
    Wait();
}

bool ConvertJob::RunHere(const ConvertSettings& settings, const ConvertEvents& events,
                         const std::atomic<bool>& abort) {
    bool produced = false;
    try {
        produced = Transcode(settings, events, abort);
    } catch (const std::exception& e) { // never let a conversion take the program down
        if (events.error) events.error(5, std::string("The conversion stopped unexpectedly.\r\n") + e.what());
    }
    if (events.done) events.done(produced);
    return produced;
}

bool ConvertJob::Running() const {
    std::lock_guard lock(m_lock);
    return m_run && !m_run->finished;
}

bool ConvertJob::Start(const ConvertSettings& settings, ConvertEvents events) {
    std::lock_guard lock(m_lock);
    if (m_run) {
        if (!m_run->finished) return false;
        // The last worker is past its done event (or was let go): it ends on its own.
        if (m_thread.joinable()) {
            if (m_thread.get_id() == std::this_thread::get_id()) // a start from inside its done event
                m_thread.detach();
            else if (m_run->byWatchdog)
                m_thread.detach();
            else
                m_thread.join();
        }
    }
    auto run = std::make_shared<Run>();
    run->events = std::move(events);
    m_run = run;
    m_thread = std::thread([settings, run] {
        ConvertEvents inner;
        inner.progress = [run](int p, int s, double f) { run->progress(p, s, f); };
        inner.error = [run](int code, const std::string& text) { run->error(code, text); };
        if (run->events.destinationTaken) inner.destinationTaken = [run] { run->taken(); };
        inner.done = [run](bool produced) { run->done(produced, false); };
        RunHere(settings, inner, run->abort);
    });
    return true;
}

void ConvertJob::Abort() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(m_lock);
        run = m_run;
    }
    if (!run || run->finished) return;
    run->abort.store(true);
    // The watchdog: gives the done event should the worker not get out of the system in time.
    std::thread([run] {
        std::unique_lock l(run->m);
        const bool out = run->cv.wait_for(l, std::chrono::milliseconds(kAbortGraceMs),
                                          [&] { return run->finished.load(); });
        l.unlock();
        if (!out) run->done(false, true);
    }).detach();
}

void ConvertJob::Wait() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(m_lock);
        run = m_run;
        if (!run || !m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) return;
    }
    {
        std::unique_lock l(run->m);
        run->cv.wait(l, [&] { return run->finished.load(); });
    }
    letGoOfWorker(!run->byWatchdog);
}

void ConvertJob::letGoOfWorker(bool wait) {
    std::lock_guard lock(m_lock);
    if (!m_thread.joinable()) return;
    if (wait)
        m_thread.join();
    else
        m_thread.detach(); // stuck in the system; it cleans up when it gets out
}

} // namespace rb::media
