#pragma once
// Window tests answer the modal windows a command opens (which run their own event loop)
// from a timer that looks for them.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace rb::test {

// Runs `fn` on the first modal window of type T that shows while the returned watcher lives.
template <class T> std::unique_ptr<QTimer> onModal(std::function<void(T*)> fn) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(0);
    QTimer* p = poll.get();
    QObject::connect(p, &QTimer::timeout, [p, fn] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            p->stop();
            fn(w);
        }
    });
    p->start();
    return poll;
}

} // namespace rb::test
