#pragma once
// The work of a job step (RunPlan.h) under the job contract: it runs on a worker thread of its
// own, and what it reports reaches the run on the run's thread, in the order it was sent, the
// done last and once per start. Anything sent by work the run has given up on is dropped.
#include "RunPlan.h"
#include "core/ownerthread/OwnerJob.h"

#include <atomic>
#include <functional>

namespace rb::run {

class JobStepWork {
public:
    // What the work tells the run, on the run's thread.
    class Events : public JobReport {
    public:
        // The work is over: true when it did what it is for.
        virtual void Done(bool ok) = 0;
    };
    using Body = std::function<bool(JobReport& report, const std::atomic<bool>& abort)>;

    // `owner` is the run: its thread is the one the events are called on.
    JobStepWork(QObject* owner, Events& events);

    // Starts the work (none counts as done); when it cannot start, Done(false) comes at once.
    void start(Body work);
    // Done follows, from the work or, when its worker does not end, without it.
    void abort();

private:
    class Relay;
    Events& m_events;
    // Last, so that it goes first: nothing of the work reaches what is being taken apart.
    ownerthread::OwnerJob m_job;
};

} // namespace rb::run
