/*
 * Runs conversions through Transcode. RunHere calls it on the calling thread, turns an exception
 * into an error event and always ends with one done event. Work wraps it as a job body whose
 * events go out through run.Send, and Start hands that work to m_job.
 */
#include "ConvertJob.h"

#include "Transcoder.h"

namespace rb::media {

bool ConvertJob::RunHere(const ConvertSettings& settings, const ConvertEvents& events,
                         const std::atomic<bool>& abort) {
    bool produced = false;
    try {
        produced = Transcode(settings, events, abort);
    } catch (const std::exception& e) { // never let a conversion take the program down
        // Code 5 is kEncodeFailed.
        if (events.error) events.error(5, std::string("The conversion stopped unexpectedly.\r\n") + e.what());
    }
    if (events.done) events.done(produced);
    return produced;
}

job::Work ConvertJob::Work(ConvertSettings settings, ConvertEvents events) {
    job::Work w;
    // Gives done with false, the only event this path of the job sends.
    w.unfinished = [done = events.done] {
        if (done) done(false);
    };
    // Settings and events are copied into the body, so it does not rely on the caller's objects.
    w.body = [settings = std::move(settings), events = std::move(events)](job::Run& run) -> job::Event {
        // What the transcoder reports goes out as the run's events; a handler it was not given
        // stays absent, since the transcoder asks which are there.
        ConvertEvents sent;
        if (events.progress)
            sent.progress = [&run, progress = events.progress](int percent, int seconds, double fps) {
                // The arguments are copied into the sent call, since `text` is a reference that
                // does not outlive the handler.
                run.Send([=] { progress(percent, seconds, fps); });
            };
        if (events.error)
            sent.error = [&run, error = events.error](int code, const std::string& text) {
                run.Send([=] { error(code, text); });
            };
        if (events.destinationTaken)
            sent.destinationTaken = [&run, taken = events.destinationTaken] { run.Send(taken); };
        // `sent` has no done handler, so RunHere gives no done here; the body's returned event
        // gives it instead, once.
        const bool produced = RunHere(settings, sent, run.AbortFlag());
        return [done = events.done, produced] {
            if (done) done(produced);
        };
    };
    return w;
}

bool ConvertJob::Start(const ConvertSettings& settings, ConvertEvents events, job::Deliver deliver) {
    // A nonzero result from m_job.Start means the run began.
    return m_job.Start(Work(settings, std::move(events)), std::move(deliver)) != 0;
}

} // namespace rb::media
