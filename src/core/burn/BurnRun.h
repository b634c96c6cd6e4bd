#pragma once
// The CD burner's run: the run machine (core/run/RunMachine.h) working through the burner's
// plan. A start makes the temporary folder, says so when the items will not fit on a CD and
// asks whether to go on, and takes the items of that moment. It remembers the track files it
// made, so that only those are removed afterwards: whatever else is in the folder stays.
#include "BurnPlan.h"
#include "core/run/RunMachine.h"

#include <QSet>
#include <QStringList>
#include <functional>

namespace rb {

class cAudioBurner;

class BurnRun : public run::RunMachine {
    Q_OBJECT
public:
    BurnRun(ConvertPort& control, RunItems& items, cAudioBurner& burner, QObject* parent = nullptr);

    // Starts converting and then burning; false when it did not start.
    bool Start(const BurnSettings& settings);
    // Who answers the overwrite question for a file the run did not make itself; the prompt
    // service by default. Its own track files are replaced without asking.
    void setOverwritePolicy(std::function<PromptAnswer(const QString& path)> policy) {
        m_userPolicy = std::move(policy);
    }

    const BurnSettings& settings() const { return m_settings; }
    int itemCount() const { return m_items.ItemCount(); }
    // True from the moment the burn began to the end of the run.
    bool burnStarted() const { return m_burnStarted; }
    // The track files runs of this object wrote that are still there to remove.
    QStringList madeFiles() const { return QStringList(m_made.begin(), m_made.end()); }
    // Removes them, and the temporary folder when nothing else is left in it.
    void RemoveTrackFiles();

    // Said before converting when the items hold more than a CD takes: too many tracks, or
    // more sound than the disc's room (`capacitySeconds`, 0 when unknown). Empty when they fit.
    static QString TooMuchForCd(int tracks, int seconds, int capacitySeconds);

private:
    RunItems& m_items;
    cAudioBurner& m_burner;
    BurnSettings m_settings;
    std::function<PromptAnswer(const QString&)> m_userPolicy;
    QSet<QString> m_made;
    bool m_burnStarted = false;
};

} // namespace rb
