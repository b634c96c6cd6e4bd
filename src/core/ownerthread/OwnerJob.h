#pragma once
// A job run for a QObject: the work runs on a worker thread, and each of its events, the done
// event last, is called on the thread of the object that owns the job, in the order the work
// sent them. Every event is queued tagged with its run and checked when its turn comes, so an
// event of a run the owner has left (stopped, or given up on) is dropped even if it was
// already on its way. The conversion control, the adding of files and every later tool
// (joining, burning, recording) run their work through one of these, with their own events:
//
//     m_job.start({[path](job::Run& run) {
//                      ... run.Send([this, percent] { emit Progress(percent); }); ...
//                      return job::Event([this, ok] { emit Done(ok); });
//                  },
//                  [this] { emit Done(false); }});
//
// Start, abort, leave and stop are called on the owner's thread.
#include "jobcontract/Job.h"

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>

namespace rb::ownerthread {

class OwnerJob {
public:
    explicit OwnerJob(QObject* owner);
    // Stops a running work: nothing more of it is called, and its worker gets the grace to end.
    ~OwnerJob();
    OwnerJob(const OwnerJob&) = delete;
    OwnerJob& operator=(const OwnerJob&) = delete;

    // Starts the work; false (and no event) while the last start's done event has not been
    // called.
    bool start(job::Work work);
    // The done event follows, from the work or, when its worker is stuck, without it.
    void abort();
    // Gives up on the running work at once: none of its events is called any more, not even
    // those already queued; its worker is let go and ends on its own.
    void leave();
    // Leave, then give the worker the grace to end.
    void stop();
    // Between start and the call of its done event (or leave or stop).
    bool running() const { return m_running; }

private:
    class Receiver;
    void post(job::RunId run, job::Event event); // on the worker
    void callQueued();                           // on the owner's thread
    void dropQueued();

    // The events wait in a queue of our own, and a bare wake-up goes through Qt's: so each
    // event is made on the worker and called and destroyed on the owner's thread, every hand
    // over is under a lock that the thread sanitizer sees, and events keep their order even
    // when one of them opens a nested event loop (a question box).
    std::mutex m_queueLock;
    std::deque<std::pair<job::RunId, job::Event>> m_queue;
    std::unique_ptr<Receiver> m_receiver; // lives in the owner's thread
    job::RunId m_current = 0;             // the owner's thread alone reads and writes these two
    bool m_running = false;
    job::Job m_job;
};

} // namespace rb::ownerthread
