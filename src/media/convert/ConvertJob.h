#pragma once
// One conversion on a worker thread. The events are called in order: any number of progress
// and error events, then exactly one done event, after which no event of that run follows.
// Abort may be called from any thread. libav checks the abort flag at every read and write
// (its interrupt callback); should the worker still be stuck in the system half a second
// later (a hung network drive, a pipe that never delivers), the done event is given without
// it, and the worker is let go to clean up whenever the system returns.
#include "ConvertSettings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rb::media {

struct ConvertEvents {
    // Percent of the range done (0..100), seconds of media done, frames encoded per second.
    std::function<void(int percent, int seconds, double fps)> progress;
    // A code of ConvertErrors.h and a text of lines separated by CR LF.
    std::function<void(int code, const std::string& text)> error;
    // Without replaceExisting: the finished file was not put in place, a file of the
    // destination's name having appeared meanwhile. No error event is given for it; the done
    // event follows with `produced` false. Without a handler, it is reported as an error.
    std::function<void()> destinationTaken;
    // The end; `produced` is true when the destination file was written.
    std::function<void(bool produced)> done;
};

class ConvertJob {
public:
    ConvertJob() = default;
    ~ConvertJob(); // aborts a running conversion and waits for its done event
    ConvertJob(const ConvertJob&) = delete;
    ConvertJob& operator=(const ConvertJob&) = delete;

    // Starts the conversion; false (and no event) while the last one has not given its done
    // event. The events are called on the worker thread.
    bool Start(const ConvertSettings& settings, ConvertEvents events);
    void Abort();
    // Waits for the done event of the current run (the worker's end too, unless it was let go).
    void Wait();
    bool Running() const;

    // Runs a conversion on the calling thread; the events come on this thread too.
    static bool RunHere(const ConvertSettings& settings, const ConvertEvents& events,
                        const std::atomic<bool>& abort);

    // How long an aborted worker may stay stuck before the done event is given without it.
    static constexpr int kAbortGraceMs = 500;

private:
    struct Run;
    void letGoOfWorker(bool wait);

    mutable std::mutex m_lock; // guards m_run and m_thread
    std::shared_ptr<Run> m_run;
    std::thread m_thread;
};

} // namespace rb::media
