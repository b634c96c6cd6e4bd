/*
 * Starts a converter run: it checks the destination folder, lets the before-run step adjust the
 * settings, fixes the items and hands the machine their plan.
 */
#include "BatchRun.h"

#include "core/files/FileHelpers.h"
#include "core/run/DestinationFolder.h"

namespace rb {

BatchRun::BatchRun(ConvertPort& control, RunItems& items, QObject* parent)
    : RunMachine(control, parent), m_items(items) {}

bool BatchRun::Start(const RunSettings& settings) {
    if (isRunning()) return false;
    m_settings = settings;
    m_settings.destFolder = WithTrailingSlash(settings.destFolder);
    // A failed folder check ends the start before the step runs or the items are touched.
    if (!run::PrepareDestinationFolder(m_settings.destFolder)) return false;
    if (m_beforeRun) m_beforeRun(m_settings);
    m_items.BeginRun();
    return RunMachine::Start(ConverterPlan(m_items, m_settings));
}

} // namespace rb
