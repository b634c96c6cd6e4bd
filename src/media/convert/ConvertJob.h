#pragma once
// One conversion on a worker thread, under the job contract of jobcontract/Job.h: any number of
// progress and error events, then exactly one done event, after which no event of that run
// follows. Abort may be called from any thread; libav checks the abort flag at every read and
// write (its interrupt callback). Should the worker still be stuck in the system when the
// grace is over (a hung network drive), the done event is given without it, and the worker is
// let go to clean up whenever the system returns.
#include "ConvertSettings.h"
#include "jobcontract/Job.h"

#include <atomic>
#include <functional>
#include <string>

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
    ~ConvertJob() = default; // aborts a running conversion and waits for its done event
    ConvertJob(const ConvertJob&) = delete;
    ConvertJob& operator=(const ConvertJob&) = delete;

    // Starts the conversion; false (and no event) while the last one has not given its done
    // event. The events are called on the worker thread, or handed to `deliver`.
    bool Start(const ConvertSettings& settings, ConvertEvents events, job::Deliver deliver = {});
    void Abort() { m_job.Abort(); }
    // Waits for the done event of the current run (the worker's end too, unless it was let go).
    void Wait() { m_job.Wait(); }
    bool Running() const { return m_job.Running(); }

    // The conversion as the work of a job, for an owner that runs it on a job of its own.
    static job::Work Work(ConvertSettings settings, ConvertEvents events);
    // Runs a conversion on the calling thread; the events come on this thread too.
    static bool RunHere(const ConvertSettings& settings, const ConvertEvents& events,
                        const std::atomic<bool>& abort);

private:
    job::Job m_job;
};

} // namespace rb::media
