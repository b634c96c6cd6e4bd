#pragma once
// Inside rb_media only: what one conversion tells its owner. The first failure only; each
// warning once; progress at most four times a second. Every event comes from the thread that
// started the conversion: a failure met on a stage's own thread waits until the stages are over.
#include "media/av/MediaInternal.h"

#include "ConvertJob.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace rb::media {

class ConvertReporter {
public:
    // On the thread that runs the conversion.
    ConvertReporter(const ConvertSettings& settings, const ConvertEvents& events,
                    const std::atomic<bool>& abort);

    bool Aborted() const { return m_abort.load(std::memory_order_relaxed); }
    // Reports the first failure (none after an abort); always false, for `return Fail(...)`.
    bool Fail(int code, const std::string& text);
    bool Failed() const { return m_failed; }
    // A failure told by an event of its own (the destination taken), so no error event follows.
    void SetFailed() { m_failed = true; }
    // Gives the failure a stage's thread met, once the stages are over.
    void GivePending();

    // Gives `note` unless it was given before, and clears it; nothing for an empty one.
    void Warn(std::string& note);
    // An event that does not end the conversion (a source that ended early).
    void Tell(int code, const std::string& text);
    void Progress(bool final, double doneSeconds, double rangeSeconds, int64_t videoFrames, bool cutShort);

    std::string SourceLine() const { return "Source: " + m_s.sourceFile; }
    std::string DestinationLine() const { return "Destination: " + m_s.destinationFile; }
    // The system's reason goes on the first line, which the run's log and error box show.
    std::string DestinationError(const char* what, int err) const;

private:
    using Clock = std::chrono::steady_clock;

    const ConvertSettings& m_s;
    const ConvertEvents& m_events;
    const std::atomic<bool>& m_abort;
    const std::thread::id m_eventThread;
    const Clock::time_point m_started;
    Clock::time_point m_lastProgress{};
    std::atomic<bool> m_failed = false;
    std::set<std::string> m_warned;
    std::mutex m_pendingMutex;
    std::optional<std::pair<int, std::string>> m_pendingError;
};

} // namespace rb::media
