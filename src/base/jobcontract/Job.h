#pragma once
// One contract for every long piece of work (a conversion, probing a batch of files, joining,
// burning, recording, capturing). The work runs on a worker thread of its own; its owner hears
// of it through events, delivered one at a time and in order, the last of them exactly one
// done event per start, also after an error or an abort.
//
// An abort sets a flag that the work reads between steps and that libav's interrupt callback
// reads inside blocking reads. A worker that has not ended its run when the grace is over,
// stuck in the kernel on a hung network drive, is let go: the done event is given without it
// (Work::unfinished), and nothing it sends afterwards is delivered. It shares nothing with the
// next run (each run has its own flag and its own state), and what it holds, a temporary file
// say, is cleaned up by its own unwinding once the kernel lets it return.
//
// No event is called while a lock is held, so an event may start, abort or wait for the next
// run of the same job.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace rb::job {

// Names one run; never 0 and never used twice in the process.
using RunId = std::uint64_t;
using Event = std::function<void()>;

// How a run's events reach the owner: called with each event in turn, on the worker thread
// (or, for a done event given without the worker, on the thread that gives it). It must not
// wait on the owner: it posts the event to the owner's thread, or calls it in place. Without
// one, events are called in place on the worker thread.
using Deliver = std::function<void(RunId run, Event event)>;

struct RunState;

// What the work sees of its run.
class Run {
public:
    explicit Run(std::shared_ptr<RunState> state) : m_state(std::move(state)) {}
    RunId Id() const;
    bool AbortRequested() const { return AbortFlag().load(std::memory_order_relaxed); }
    // For libav's interrupt callback and readers; it lives as long as the work runs.
    const std::atomic<bool>& AbortFlag() const;
    // Delivers an event of this run; dropped once the run's done event was given or the owner
    // left the run.
    void Send(Event event);

private:
    std::shared_ptr<RunState> m_state;
};

struct Work {
    // Runs on the worker thread; returns the done event, which carries the outcome.
    std::function<Event(Run&)> body;
    // The done event given when the body's cannot be had: the worker was let go, or it threw.
    Event unfinished;
};

class Job {
public:
    // How long an aborted worker may take before the done event is given without it.
    static constexpr std::chrono::milliseconds kAbortGrace{500};

    Job() = default;
    ~Job(); // aborts a running work and waits for its done event
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Starts the work; 0 (and no event) while the last run's done event has not been given.
    RunId Start(Work work, Deliver deliver = {});
    // The run's done event follows: from the worker, or without it once the grace is over.
    void Abort();
    // Waits for the current run's done event, and for its worker unless that was let go.
    // Called from one of the run's own events on its worker, it does not wait for itself.
    void Wait();
    // Leaves the current run: none of its events is delivered any more, its done event
    // included; the work is aborted and its worker let go. Returns at once, once an event
    // being delivered this moment has been.
    void Leave();
    // Leave, then give the worker the grace to end (what it holds is cleaned up by then).
    void Stop();
    // Started, and its done event not given (nor the run left).
    bool Running() const;

private:
    std::shared_ptr<RunState> current() const;

    mutable std::mutex m_lock; // guards m_run only; never held while anything else is done
    std::shared_ptr<RunState> m_run;
};

} // namespace rb::job
