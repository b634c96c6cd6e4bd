#pragma once
// Inside rb_media only: a small bounded queue between two stages of a conversion that run on
// threads of their own (reading, decoding, filtering, encoding, writing). A full queue holds
// its producer back, so a stage that is ahead waits for the slower one instead of piling up
// pictures in memory. Producers end it with Close (once each, when it has several); the
// consumer takes what is left and then sees the end. Cancel wakes every waiter on both sides
// at once: a failure, an abort or a reached size limit stops the whole chain.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace rb::media {

template <typename T> class StageQueue {
public:
    enum class Pop { Item, End, Cancelled };

    explicit StageQueue(size_t capacity, int producers = 1) : m_capacity(capacity), m_producers(producers) {}
    StageQueue(const StageQueue&) = delete;
    StageQueue& operator=(const StageQueue&) = delete;

    // False once the queue was cancelled; the item is then dropped.
    bool Push(T item) {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [&] { return m_cancelled || m_items.size() < m_capacity; });
        if (m_cancelled) return false;
        m_items.push_back(std::move(item));
        lock.unlock();
        m_notEmpty.notify_one();
        return true;
    }

    Pop Take(T& item) { return take(item); }

    // One producer is done; the consumer sees the end once every producer is.
    void Close() {
        {
            std::lock_guard lock(m_mutex);
            if (m_producers > 0) --m_producers;
        }
        m_notEmpty.notify_all();
    }

    void Cancel() {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
            m_items.clear();
        }
        m_notEmpty.notify_all();
        m_notFull.notify_all();
    }

private:
    Pop take(T& item) {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [&] { return m_cancelled || !m_items.empty() || m_producers == 0; });
        if (m_cancelled) return Pop::Cancelled;
        if (m_items.empty()) return Pop::End;
        item = std::move(m_items.front());
        m_items.pop_front();
        lock.unlock();
        m_notFull.notify_one();
        return Pop::Item;
    }

    std::mutex m_mutex;
    std::condition_variable m_notEmpty, m_notFull;
    std::deque<T> m_items;
    const size_t m_capacity;
    int m_producers;
    bool m_cancelled = false;
};

} // namespace rb::media
