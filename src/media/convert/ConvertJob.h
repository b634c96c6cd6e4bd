#pragma once
// One conversion on a worker thread. The events are called on that thread, in order: any
// number of progress and error events, then exactly one done event, after which the thread
// touches nothing of the job. Abort may be called from any thread and ends the work within a
// fraction of a second, blocked reads and writes included.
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
    // The end; `produced` is true when the destination file was written.
    std::function<void(bool produced)> done;
};

class ConvertJob {
public:
    ConvertJob() = default;
    ~ConvertJob(); // aborts a running conversion and waits for it
    ConvertJob(const ConvertJob&) = delete;
    ConvertJob& operator=(const ConvertJob&) = delete;

    // Starts the conversion; false (and no event) when one is still running.
    bool Start(const ConvertSettings& settings, ConvertEvents events);
    void Abort();
    // Waits until the worker has finished (the done event included).
    void Wait();
    bool Running() const { return m_running.load(); }

    // Runs a conversion on the calling thread; the events come on this thread too.
    static bool RunHere(const ConvertSettings& settings, const ConvertEvents& events,
                        const std::atomic<bool>& abort);

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::mutex m_lock;
    std::shared_ptr<std::atomic<bool>> m_abort; // one flag per run, guarded by m_lock
};

} // namespace rb::media
