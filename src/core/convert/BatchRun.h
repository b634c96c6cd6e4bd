#pragma once
// The converter's run: the run machine (core/run/RunMachine.h) working through the converter's
// plan. A start checks the destination folder, lets the window read its scenario, takes the
// items of that moment and runs every one of them through one conversion; the window and the
// command line show what the machine reports.
#include "ConvertPort.h"
#include "ConverterPlan.h"
#include "core/run/RunMachine.h"

#include <functional>

namespace rb {

class BatchRun : public run::RunMachine {
    Q_OBJECT
public:
    BatchRun(ConvertPort& control, RunItems& items, QObject* parent = nullptr);

    using RunMachine::Start;
    // Starts a run. The destination folder is checked (and offered for creation) first;
    // returns false when the run did not start.
    bool Start(const RunSettings& settings);

    // Runs at Start once the destination folder is there, before the control gets its
    // settings: a window reads its scenario into the settings here.
    void setBeforeRun(std::function<void(RunSettings&)> step) { m_beforeRun = std::move(step); }

    // Before the first run, the items as they stand; from a start on, that run's.
    int itemCount() const { return m_items.ItemCount(); }
    const RunSettings& settings() const { return m_settings; }

private:
    RunItems& m_items;
    RunSettings m_settings;
    std::function<void(RunSettings&)> m_beforeRun;
};

} // namespace rb
