/*
 * Turns the end-of-run check boxes and stored options into a plan, and starts the notice program
 * on request.
 */
#include "EndEvents.h"

#include "core/settings/AppOptions.h"

#include <QProcess>

namespace rb {

EndEventsPlan PlanEndEvents(const EndEventChecks& checks, const QString& destFolder, bool runFailed) {
    EndEventsPlan p;
    if (checks.playSound) p.soundToPlay = g_Options.Events.sPlayAtEnd;
    if (checks.openDestinationFolder) p.folderToOpen = destFolder;
    if (g_Options.Events.bNoticeApp) p.noticeCommand = g_Options.Events.sAppNotice.trimmed();
    // A failed run never starts the turn-off countdown, whatever the check box says.
    p.startCountdown = !runFailed && checks.turnOffComputer;
    return p;
}

bool StartNoticeProgram(const QString& commandLine) {
    QStringList parts = QProcess::splitCommand(commandLine);
    // A blank command line splits into nothing, so nothing is started.
    if (parts.isEmpty()) return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

} // namespace rb
