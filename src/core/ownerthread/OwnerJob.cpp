#include "OwnerJob.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

namespace rb::ownerthread {

namespace {
QEvent::Type wakeUp() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
} // namespace

// Calls the queued events when a wake-up reaches the owner's thread. Wake-ups are the only
// events of a user type it is sent, so it never looks into one: the event was made on the
// worker and handed over by Qt's own queue, which the thread sanitizer cannot see into.
class OwnerJob::Receiver : public QObject {
public:
    explicit Receiver(OwnerJob& job) : m_job(job) {}

protected:
    void customEvent(QEvent*) override { m_job.callQueued(); }

private:
    OwnerJob& m_job;
};

OwnerJob::OwnerJob(QObject* owner) : m_receiver(std::make_unique<Receiver>(*this)) {
    if (owner && owner->thread() != m_receiver->thread()) m_receiver->moveToThread(owner->thread());
}

OwnerJob::~OwnerJob() {
    stop();
}

bool OwnerJob::start(job::Work work) {
    Q_ASSERT(QThread::currentThread() == m_receiver->thread());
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
    // Set before the owner's thread can look at anything the worker queued.
    m_current = run;
    m_running = true;
    return true;
}

void OwnerJob::post(job::RunId run, job::Event event) {
    // The job delivers nothing once the run was left, so the receiver is still there.
    bool wake = false;
    {
        std::lock_guard l(m_queueLock);
        wake = m_queue.empty();
        m_queue.emplace_back(run, std::move(event));
    }
    if (wake) QCoreApplication::postEvent(m_receiver.get(), new QEvent(wakeUp()));
}

void OwnerJob::callQueued() {
    // One at a time: an event that opens a nested event loop lets the next ones be called in
    // there, still in order; one that ends the owner (and this job) ends the calling.
    QPointer<Receiver> alive(m_receiver.get());
    for (;;) {
        std::pair<job::RunId, job::Event> next;
        {
            std::lock_guard l(m_queueLock);
            if (m_queue.empty()) return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (next.first == m_current && next.second) next.second();
        if (!alive) return;
    }
}

void OwnerJob::dropQueued() {
    std::deque<std::pair<job::RunId, job::Event>> dropped;
    std::lock_guard l(m_queueLock);
    dropped.swap(m_queue);
}

void OwnerJob::abort() {
    if (m_running) m_job.Abort();
}

void OwnerJob::leave() {
    m_current = 0;
    m_running = false;
    m_job.Leave();
    dropQueued();
}

void OwnerJob::stop() {
    m_current = 0;
    m_running = false;
    m_job.Stop();
    dropQueued();
}

} // namespace rb::ownerthread
