#pragma once
// Adds files to an items list: a worker thread probes the files ahead, in order, while the
// owner's thread asks the questions and takes the rows, so the window stays responsive and
// Cancel answers at once, even while the worker waits on a file that does not answer (a hung
// network drive): it is let go, and what it finds afterwards reaches no one. The window and
// the command line drive it the same way.
#include "AddingRules.h"
#include "core/ownerthread/OwnerJob.h"
#include "core/settings/Prompt.h"

#include <QObject>
#include <QStringList>
#include <deque>
#include <functional>

namespace rb {

class FileAdder : public QObject {
    Q_OBJECT
public:
    // `isInList` tells whether the list already holds a path (rows accepted by this adding
    // included: the owner appends each row before the next question).
    FileAdder(QStringList paths, std::function<bool(const QString&)> isInList, QObject* parent = nullptr);
    ~FileAdder() override;

    // Who answers the duplicate question (Yes, No, Cancel); the prompt service by default.
    void setDuplicatePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_duplicate = std::move(policy);
    }

    void start();
    // The Cancel button and closing the window: no further file is taken.
    void cancel();
    bool isCancelled() const { return m_cancel; }
    int total() const { return static_cast<int>(m_paths.size()); }
    int acceptedCount() const { return m_accepted; }

signals:
    // "Adding " and the path.
    void status(const QString& text);
    // The number of paths handled so far.
    void progress(int handled);
    void accepted(const ItemRecord& row);
    // A file passed over without a question: it is not there, or it is empty. The window
    // says nothing of these; the command line names them.
    void passedOver(const QString& path, const QString& reason);
    // Always exactly once, also after a cancel.
    void finished();

private:
    struct Probed {
        int index;
        qint64 size;
        bool exists;
        ProbeTexts probe;
        bool supported;
        QString refusal; // the name alone keeps the file out
    };
    // On the worker: what the adding needs to know of one file.
    static Probed inspect(int index, const QString& path, const std::atomic<bool>& abort);
    void take(Probed p);
    void drain();
    void handle(const Probed& p);
    void finish();

    QStringList m_paths;
    std::function<bool(const QString&)> m_isInList;
    std::function<PromptAnswer(const QString&)> m_duplicate;
    bool m_cancel = false;
    std::deque<Probed> m_queue;
    bool m_handling = false;
    bool m_finished = false;
    int m_handled = 0;
    int m_accepted = 0;
    ownerthread::OwnerJob m_probing{this};
};

} // namespace rb
