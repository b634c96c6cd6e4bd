#pragma once
#include <QObject>

class QSocketNotifier;

namespace rb {

// Ctrl-C, a hang-up and a termination request (SIGINT, SIGHUP, SIGTERM: a logout, `kill`,
// `systemctl stop`) become `stopRequested` on the event loop of the thread that made this, so
// the program ends the way its own Exit ends it. The handler only counts and writes a byte to a
// pipe the loop watches. A second signal ends the program at once with 128 + its number, after
// `atSecond` (which must be safe to call from a signal handler). While it lives, a reader gone
// away (SIGPIPE) no longer ends the program in the middle of a file. One at a time in a
// process; the handlers before it come back when it goes.
class StopSignals final : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(void (*atSecond)() = nullptr, QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the pipe could not be made (the signals then keep their usual effect).
    bool active() const { return m_notifier != nullptr; }
    // The first signal caught, 0 before any.
    int first() const;

signals:
    void stopRequested(int signal);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace rb
