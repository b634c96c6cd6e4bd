#include "FileAdder.h"

#include "core/settings/Prompt.h"

#include <QFileInfo>
#include <QPointer>

namespace rb {

FileAdder::FileAdder(QStringList paths, std::function<bool(const QString&)> isInList, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_isInList(std::move(isInList)) {}

FileAdder::~FileAdder() {
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
}

void FileAdder::start() {
    if (m_paths.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
        return;
    }
    m_worker = std::thread([this] { work(); });
}

void FileAdder::cancel() {
    m_cancel = true;
    if (!m_handling)
        QMetaObject::invokeMethod(
            this, [this] { drain(); }, Qt::QueuedConnection);
}

void FileAdder::work() {
    for (int i = 0; i < m_paths.size() && !m_cancel; ++i) {
        const QString& path = m_paths[i];
        Probed p{i, 0, {}, false, NameRefusal(path)};
        if (p.refusal.isEmpty()) p.size = QFileInfo(path).size();
        // Empty and missing files are passed over without a probe.
        if (p.size >= 1) {
            p.supported = CheckFormatSupported(path);
            if (p.supported) p.probe = ProbeForList(path);
        }
        QMetaObject::invokeMethod(
            this, [this, p] { take(p); }, Qt::QueuedConnection);
    }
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
        emit progress(m_handled);
        return;
    }
    if (!p.supported || !p.probe.ok) {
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
    if (m_worker.joinable()) m_worker.join();
    emit finished();
}

} // namespace rb
