#pragma once
// A condition variable's timed wait, as every long-work thread here uses it. libstdc++ waits on
// the steady clock through pthread_cond_clockwait, which the thread sanitizer of this toolchain
// does not know: it loses the hand-over of the lock inside the wait and reports races that are
// not there. Under that sanitizer the same wait goes by the system clock (pthread_cond_timedwait,
// which it knows); elsewhere it is the steady clock's, which no change of the time moves.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rb::job {

template <typename Rep, typename Period>
std::cv_status WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                       const std::chrono::duration<Rep, Period>& time) {
#if defined(__SANITIZE_THREAD__)
    return cv.wait_until(lock, std::chrono::system_clock::now() +
                                   std::chrono::duration_cast<std::chrono::system_clock::duration>(time));
#else
    return cv.wait_for(lock, time);
#endif
}

// Waits until `done` holds or the time is over; `done` as it stands at the end.
template <typename Rep, typename Period, typename Done>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
             const std::chrono::duration<Rep, Period>& time, Done done) {
#if defined(__SANITIZE_THREAD__)
    return cv.wait_until(lock,
                         std::chrono::system_clock::now() +
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(time),
                         std::move(done));
#else
    return cv.wait_for(lock, time, std::move(done));
#endif
}

} // namespace rb::job
