#include "EndEvents.h"

#include "BatchRun.h"
#include "core/settings/AppOptions.h"

#include <QProcess>

namespace rb {

EndEventsPlan PlanEndEvents(const EndEventChecks& checks, const QString& destFolder) {
    EndEventsPlan p;
    if (checks.playSound) p.soundToPlay = g_Options.Events.sPlayAtEnd;
    if (checks.openDestinationFolder) p.folderToOpen = destFolder;
    if (g_Options.Events.bNoticeApp) p.noticeCommand = g_Options.Events.sAppNotice.trimmed();
    p.startCountdown = !BatchRun::RunErrorFlag() && checks.turnOffComputer;
    return p;
}

bool StartNoticeProgram(const QString& commandLine) {
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

} // namespace rb
