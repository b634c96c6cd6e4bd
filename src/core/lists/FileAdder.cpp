#include "FileAdder.h"

#include "core/settings/Prompt.h"

#include <QFileInfo>
#include <QPointer>

namespace rb {

FileAdder::FileAdder(QStringList paths, std::function<bool(const QString&)> isInList, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_isInList(std::move(isInList)) {}

// The worker, when the adding ends while it still runs, is left behind: it may be waiting in
// the system for a file that does not answer.
FileAdder::~FileAdder() = default;

void FileAdder::start() {
    if (m_paths.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
        return;
    }
    job::Work work;
    work.body = [this, paths = m_paths](job::Run& run) -> job::Event {
        for (int i = 0; i < paths.size() && !run.AbortRequested(); ++i) {
            Probed p = inspect(i, paths[i], run.AbortFlag());
            run.Send([this, p = std::move(p)] { take(p); });
        }
        return [] {};
    };
    m_probing.start(std::move(work));
}

void FileAdder::cancel() {
    m_cancel = true;
    m_probing.leave();
    if (!m_handling)
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
}

FileAdder::Probed FileAdder::inspect(int index, const QString& path, const std::atomic<bool>& abort) {
    Probed p{index, 0, false, {}, false, NameRefusal(path)};
    if (p.refusal.isEmpty()) {
        const QFileInfo info(path);
        p.exists = info.exists();
        p.size = info.size();
    }
    // Empty and missing files are passed over without a probe.
    if (p.size >= 1) {
        p.supported = CheckFormatSupported(path);
        if (p.supported) p.probe = ProbeForList(path, &abort);
    }
    return p;
}

void FileAdder::take(Probed p) {
    m_queue.push_back(std::move(p));
    drain();
}

void FileAdder::drain() {
    // A question shown while a file is handled lets further results in; they wait their turn.
    if (m_handling || m_finished) return;
    m_handling = true;
    QPointer<FileAdder> self(this);
    while (self && !m_cancel && !m_queue.empty()) {
        const Probed p = m_queue.front();
        m_queue.pop_front();
        handle(p);
    }
    if (!self) return;
    m_handling = false;
    if (m_cancel || m_handled >= m_paths.size()) finish();
}

void FileAdder::handle(const Probed& p) {
    const QString& path = m_paths[p.index];
    ++m_handled;
    if (!p.refusal.isEmpty()) {
        if (Ask(CannotAddMessage(path, p.refusal), PromptButtons::OkCancel) != PromptAnswer::Ok) {
            m_cancel = true;
            return;
        }
        emit progress(m_handled);
        return;
    }
    if (p.size < 1) {
        emit passedOver(path, p.exists ? QStringLiteral("The file is empty.")
                                       : QStringLiteral("The file is not there."));
        emit progress(m_handled);
        return;
    }
    if (!p.supported || !p.probe.ok) {
        // The box says only that the format is not supported; the log says why, which for an
        // effects script is the line at fault.
        if (!p.probe.Error.isEmpty())
            qWarning("Cannot add %s: %s", qPrintable(path), qPrintable(p.probe.Error));
        if (Ask(CannotAddMessage(path), PromptButtons::OkCancel) != PromptAnswer::Ok) {
            m_cancel = true;
            return;
        }
        emit progress(m_handled);
        return;
    }
    emit status(QStringLiteral("Adding ") + path);
    if (m_isInList && m_isInList(path)) {
        const PromptAnswer a =
            m_duplicate ? m_duplicate(path) : Ask(DuplicateQuestion(path), PromptButtons::YesNoCancel);
        if (a == PromptAnswer::Cancel) {
            m_cancel = true;
            return;
        }
        if (a == PromptAnswer::No) {
            emit progress(m_handled);
            return;
        }
    }
    ++m_accepted;
    emit accepted(MakeAddedItem(path, p.size, p.probe));
    emit progress(m_handled);
}

void FileAdder::finish() {
    if (m_finished) return;
    m_finished = true;
    m_cancel = true;
    // Past the last file the worker is ending and is waited for; after a cancel it may be
    // stuck on a file, and is let go.
    if (m_handled >= m_paths.size())
        m_probing.stop();
    else
        m_probing.leave();
    emit finished();
}

} // namespace rb
