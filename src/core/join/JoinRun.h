#pragma once
// The joiner's run: the run machine (core/run/RunMachine.h) working through the joiner's plan.
// A start refuses a list of fewer than two items, checks the destination folder, makes the
// work folder, lets the window read its two scenarios and takes the items of that moment.
// It remembers the temporary files it made, so that only those are removed afterwards.
#include "JoinPlan.h"
#include "core/convert/ConvertPort.h"
#include "core/run/RunMachine.h"

#include <QSet>
#include <functional>

namespace rb {

class JoinRun : public run::RunMachine {
    Q_OBJECT
public:
    JoinRun(ConvertPort& control, RunItems& items, QObject* parent = nullptr);

    // Starts a run; false when it did not start ("Nothing to join.", no destination folder).
    bool Start(const JoinSettings& settings);

    // Runs at Start once the folders are there: a window reads its scenarios here.
    void setBeforeRun(std::function<void(JoinSettings&)> step) { m_beforeRun = std::move(step); }
    // Who answers the overwrite question; the prompt service by default.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_userPolicy = std::move(policy);
    }

    const JoinSettings& settings() const { return m_settings; }
    int itemCount() const { return m_items.ItemCount(); }
    // The bridge files and joined files that runs of this object wrote: those that were not
    // there before, and those the user let it replace.
    QStringList madeFiles() const { return QStringList(m_made.begin(), m_made.end()); }

    // The message for a list of fewer than two items.
    static QString NothingToJoin(const QString& listName);

private:
    RunItems& m_items;
    JoinSettings m_settings;
    std::function<void(JoinSettings&)> m_beforeRun;
    std::function<PromptAnswer(const QString&)> m_userPolicy;
    QSet<QString> m_made;
};

// Removes the temporary files a joiner made from a work folder, and the folder when nothing
// else is left in it. Other files there are the user's and stay.
void RemoveJoinTempFiles(const QStringList& made, const QString& workFolder);

} // namespace rb
