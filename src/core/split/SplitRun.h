#pragma once
// The splitter's run: the run machine (core/run/RunMachine.h) working through the splitter's
// plan. A start checks the destination folder, lets the window read its scenario, takes the
// item of that moment and cuts its file into parts; the window and the command line show what
// the machine reports.
#include "SplitPlan.h"
#include "core/run/RunMachine.h"

#include <functional>

namespace rb {

class SplitRun : public run::RunMachine {
    Q_OBJECT
public:
    explicit SplitRun(ConvertPort& control, QObject* parent = nullptr);

    using RunMachine::Start;
    // Starts splitting the file of `source`. The destination folder is checked (and offered
    // for creation) first; returns false when the run did not start.
    bool Start(const SplitSettings& settings, const SplitSource& source);

    // Runs at Start once the destination folder is there, before the control gets its
    // settings: a window reads its scenario into the settings here.
    void setBeforeRun(std::function<void(SplitSettings&)> step) { m_beforeRun = std::move(step); }

    const SplitSettings& settings() const { return m_settings; }

private:
    SplitSettings m_settings;
    std::function<void(SplitSettings&)> m_beforeRun;
};

} // namespace rb
