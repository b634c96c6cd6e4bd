#pragma once
// The CD burner's run: the run machine (core/run/RunMachine.h) working through the burner's
// plan. A start says so when the items will not fit on a CD and asks whether to go on, checks
// the names an image asked for by name would take, and takes the items of that moment. Each
// run converts its tracks into a folder of its own inside the temporary folder
// (base::WorkFolder), so a run never meets the tracks of another, nor those a killed run left
// behind; the folder stays until the next run, or until the tracks are removed.
#include "BurnPlan.h"
#include "core/run/RunMachine.h"
#include "files/WorkFolder.h"

#include <QList>
#include <QStringList>

namespace rb {

class cAudioBurner;

class BurnRun : public run::RunMachine {
    Q_OBJECT
public:
    BurnRun(ConvertPort& control, RunItems& items, cAudioBurner& burner, QObject* parent = nullptr);

    // Starts converting and then burning; false when it did not start (told by then).
    bool Start(const BurnSettings& settings);

    const BurnSettings& settings() const { return m_settings; }
    int itemCount() const { return m_items.ItemCount(); }
    // True from the moment the burn began to the end of the run.
    bool burnStarted() const { return m_burnStarted; }
    // The folder of the last run's track files, ending with "/"; empty once they are removed.
    QString trackFolder() const;
    // The sources of the items of the last run that are not on its disc: their conversion
    // failed, or the burner refused their track.
    QStringList leftOut() const;
    // Removes the last run's track files with their folder, and the temporary folder when
    // nothing else is left in it.
    void RemoveTrackFiles();

    // Why the items hold more than a CD takes: too many tracks, or more sound than the disc's
    // room (`capacitySeconds`, 0 when unknown), a line each. Empty when they fit.
    static QString TooMuchReasons(int tracks, int seconds, int capacitySeconds);
    // The question asked before converting when they do not fit; empty when they fit.
    static QString TooMuchForCd(int tracks, int seconds, int capacitySeconds);

private:
    // Whether the image asked for by name may be written: never over one of the items' sources,
    // and over another file only with leave to replace it (`replace` then).
    bool imageNamesAllowed(const BurnSettings& settings, bool& replace);

    RunItems& m_items;
    cAudioBurner& m_burner;
    BurnSettings m_settings;
    base::WorkFolder m_tracks;
    QList<int> m_leftOut;
    QStringList m_sources; // of the run's items, by row
    bool m_burnStarted = false;
};

} // namespace rb
