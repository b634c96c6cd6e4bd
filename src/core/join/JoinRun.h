#pragma once
// The joiner's run: the run machine (core/run/RunMachine.h) working through the joiner's plan.
// A start refuses a list of fewer than two items, checks the destination folder, makes the
// run's own folder inside the work folder (removing there the folders of runs whose process is
// gone), lets the window read its two scenarios and takes the items of that moment.
//
// The run's working files (bridges, the joined bridges) live in its own folder only, so no
// run ever reads what another one wrote. They stay after the run, for a look at what went
// wrong, until the next start or RemoveWorkFiles; the object takes them with it when it goes.
#include "JoinPlan.h"
#include "core/convert/ConvertPort.h"
#include "core/run/RunMachine.h"
#include "files/WorkFolder.h"

#include <QList>
#include <functional>

namespace rb {

class JoinRun : public run::RunMachine {
    Q_OBJECT
public:
    JoinRun(ConvertPort& control, RunItems& items, QObject* parent = nullptr);

    // Starts a run; false when it did not start ("Nothing to join.", no destination folder, no
    // run folder).
    bool Start(const JoinSettings& settings);

    // Runs at Start once the folders are there: a window reads its scenarios here.
    void setBeforeRun(std::function<void(JoinSettings&)> step) { m_beforeRun = std::move(step); }

    const JoinSettings& settings() const { return m_settings; }
    int itemCount() const { return m_items.ItemCount(); }
    // The last run's own folder ("<dest>/tmp/run-<pid>-<n>/"); empty when there is none.
    QString workFolder() const;
    // Removes the last run's folder with its working files, and "tmp/" when that is left empty.
    void RemoveWorkFiles();
    // The rows (from 1) whose bridge the last run could not make, known once it began joining.
    const QList<int>& failedRows() const { return m_failedRows; }

    // The message for a list of fewer than two items.
    static QString NothingToJoin(const QString& listName);

private:
    RunItems& m_items;
    JoinSettings m_settings;
    std::function<void(JoinSettings&)> m_beforeRun;
    base::WorkFolder m_work;
    QList<int> m_failedRows;
};

} // namespace rb
