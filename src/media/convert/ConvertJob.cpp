#include "ConvertJob.h"

#include "Transcoder.h"

namespace rb::media {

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

bool ConvertJob::Start(const ConvertSettings& settings, ConvertEvents events) {
    if (m_running.exchange(true)) return false;
    if (m_thread.joinable()) {
        // The last run's thread is past its done event; a start from inside that event
        // (on the worker itself) cannot wait for it, so it is let go.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }
    auto abort = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(m_lock);
        m_abort = abort;
    }
    m_thread = std::thread([this, settings, events = std::move(events), abort] {
        ConvertEvents inner = events;
        // The job is free for the next start before the done event runs, so that a caller
        // may start again from inside it; nothing of the job is touched after that.
        auto done = std::move(inner.done);
        std::atomic<bool>* running = &m_running;
        inner.done = [running, done](bool produced) {
            running->store(false);
            if (done) done(produced);
        };
        RunHere(settings, inner, *abort);
    });
    return true;
}

void ConvertJob::Abort() {
    std::lock_guard lock(m_lock);
    if (m_abort) m_abort->store(true);
}

void ConvertJob::Wait() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

} // namespace rb::media
