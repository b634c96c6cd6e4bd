/*
 * Filters what one conversion tells its owner: the first failure only, each distinct warning once,
 * and progress at most every 250 ms unless it is the final one. A failure met on another thread is
 * parked in m_pendingError until GivePending runs on the event thread.
 */
#include "ConvertReporter.h"

#include "ConvertErrors.h"
#include "ConvertMessages.h"
#include "ProgressPercent.h"
#include "media/av/Libav.h"

#include <cmath>

namespace rb::media {

// The event thread is the one that builds the reporter.
ConvertReporter::ConvertReporter(const ConvertSettings& settings, const ConvertEvents& events,
                                 const std::atomic<bool>& abort)
    : m_s(settings), m_events(events), m_abort(abort), m_eventThread(std::this_thread::get_id()),
      m_started(Clock::now()) {}

bool ConvertReporter::Fail(int code, const std::string& text) {
    // The exchange lets only the first Fail through, across threads too; after an abort, or with
    // no handler, the failure is still recorded but not told.
    if (!m_failed.exchange(true) && !Aborted() && m_events.error) {
        if (std::this_thread::get_id() == m_eventThread) {
            m_events.error(code, text);
        } else {
            std::lock_guard lock(m_pendingMutex);
            m_pendingError = {code, text};
        }
    }
    return false;
}

void ConvertReporter::GivePending() {
    std::optional<std::pair<int, std::string>> pending;
    {
        std::lock_guard lock(m_pendingMutex);
        // Swapping empties the slot, so a second call gives nothing.
        pending.swap(m_pendingError);
    }
    if (pending && !Aborted() && m_events.error) m_events.error(pending->first, pending->second);
}

void ConvertReporter::Warn(std::string& note) {
    if (note.empty()) return;
    // Warnings are told apart by their text.
    if (m_warned.insert(note).second && m_events.error) m_events.error(kAdjusted, note);
    note.clear();
}

void ConvertReporter::Tell(int code, const std::string& text) {
    if (m_events.error) m_events.error(code, text);
}

void ConvertReporter::Progress(bool final, double doneSeconds, double rangeSeconds, int64_t videoFrames,
                               bool cutShort) {
    if (!m_events.progress) return;
    const auto now = Clock::now();
    if (!final && now - m_lastProgress < std::chrono::milliseconds(250)) return;
    m_lastProgress = now;
    const double wall = std::chrono::duration<double>(now - m_started).count();
    // Frames per wall-clock second since construction: 750 frames in 30 s give 25.0, rounded to
    // one decimal.
    const double fps = wall > 0 ? videoFrames / wall : 0;
    m_events.progress(ProgressPercent(doneSeconds, rangeSeconds, final, cutShort),
                      int(std::lround(doneSeconds)), std::round(fps * 10) / 10);
}

std::string ConvertReporter::DestinationError(const char* what, int err) const {
    return Lines({std::string(what) + ": " + av::ErrorText(err) + ".", DestinationLine()});
}

} // namespace rb::media
