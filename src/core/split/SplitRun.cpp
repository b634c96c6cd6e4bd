/*
 * The start stores the settings with the folder given a final slash and checks that folder. It
 * then lets the hook fill in the settings and hands the built plan to the run machine.
 */
#include "SplitRun.h"

#include "core/files/FileHelpers.h"
#include "core/run/DestinationFolder.h"

namespace rb {

SplitRun::SplitRun(ConvertPort& control, QObject* parent) : RunMachine(control, parent) {}

bool SplitRun::Start(const SplitSettings& settings, const SplitSource& source) {
    if (isRunning()) return false;
    m_settings = settings;
    m_settings.destFolder = WithTrailingSlash(settings.destFolder);
    if (!run::PrepareDestinationFolder(m_settings.destFolder)) return false;
    if (m_beforeRun) m_beforeRun(m_settings);
    return RunMachine::Start(SplitPlan(source, m_settings));
}

} // namespace rb
