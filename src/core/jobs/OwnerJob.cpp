#include "OwnerJob.h"

#include <QThread>

namespace rb::jobs {

OwnerJob::OwnerJob(QObject* owner) : m_context(std::make_unique<QObject>()) {
    if (owner && owner->thread() != m_context->thread()) m_context->moveToThread(owner->thread());
}

OwnerJob::~OwnerJob() {
    stop();
}

bool OwnerJob::start(job::Work work) {
    Q_ASSERT(QThread::currentThread() == m_context->thread());
    if (m_running) return false;
    job::Work w;
    // The done events mark the job idle before they are called, so that one may start the next
    // run; they are called on the owner's thread, like every event of the run.
    w.body = [this, body = std::move(work.body)](job::Run& run) -> job::Event {
        job::Event done = body(run);
        return [this, done = std::move(done)] {
            m_running = false;
            if (done) done();
        };
    };
    w.unfinished = [this, unfinished = std::move(work.unfinished)] {
        m_running = false;
        if (unfinished) unfinished();
    };
    const job::RunId run =
        m_job.Start(std::move(w), [this](job::RunId id, job::Event event) { post(id, std::move(event)); });
    if (!run) return false;
    // Set before the owner's thread can look at anything the worker posted.
    m_current = run;
    m_running = true;
    return true;
}

void OwnerJob::post(job::RunId run, job::Event event) {
    // Called on the worker; the job delivers nothing once the run was left, so m_context is
    // still there.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, run, event = std::move(event)] {
            if (run == m_current) event();
        },
        Qt::QueuedConnection);
}

void OwnerJob::abort() {
    if (m_running) m_job.Abort();
}

void OwnerJob::leave() {
    m_current = 0;
    m_running = false;
    m_job.Leave();
}

void OwnerJob::stop() {
    m_current = 0;
    m_running = false;
    m_job.Stop();
}

} // namespace rb::jobs
