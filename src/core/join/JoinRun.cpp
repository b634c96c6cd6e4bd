#include "JoinRun.h"

#include "core/convert/OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/run/DestinationFolder.h"
#include "core/settings/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rb {

JoinRun::JoinRun(ConvertPort& control, RunItems& items, QObject* parent)
    : RunMachine(control, parent), m_items(items) {
    // Every answer goes through here, so that a file the user let the run replace counts as
    // one it made.
    RunMachine::setOverwritePolicy([this](const QString& path) {
        const PromptAnswer a =
            m_userPolicy ? m_userPolicy(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
        if (a == PromptAnswer::Yes && path.startsWith(JoinWorkFolder(m_settings.destFolder)))
            m_made.insert(path);
        return a;
    });
}

QString JoinRun::NothingToJoin(const QString& listName) {
    return QStringLiteral("Nothing to join.\r\n\r\nAdd more then one file to the '") + listName +
           QStringLiteral("' items list.") + QString(13, QLatin1Char(' '));
}

bool JoinRun::Start(const JoinSettings& settings) {
    if (isRunning()) return false;
    m_settings = settings;
    m_settings.destFolder = WithTrailingSlash(settings.destFolder);
    if (m_items.ItemCount() < 2) {
        MsgBox(NothingToJoin(settings.listName));
        return false;
    }
    if (!run::PrepareDestinationFolder(m_settings.destFolder)) return false;
    const QString work = JoinWorkFolder(m_settings.destFolder);
    if (MakeFolder(work) != 0 || !FolderExists(work)) {
        MsgBox(QStringLiteral("The path: ") + work + QStringLiteral(" cannot be created."));
        return false;
    }
    if (m_beforeRun) m_beforeRun(m_settings);
    m_items.BeginRun();
    // The temporary names free now are the run's own once it writes them.
    QStringList temps = JoinBridgeFiles(m_items, m_settings.destFolder);
    temps << JoinedTempPath(m_settings.destFolder);
    for (const QString& t : temps) {
        const QFileInfo fi(t);
        if (!fi.exists() && !fi.isSymLink()) m_made.insert(t);
    }
    return RunMachine::Start(JoinPlan(m_items, m_settings));
}

void RemoveJoinTempFiles(const QStringList& made, const QString& workFolder) {
    const QString folder = WithTrailingSlash(workFolder);
    for (const QString& f : made) {
        if (!f.startsWith(folder)) continue;
        const QFileInfo fi(f);
        if (fi.isFile() && !fi.isSymLink()) QFile::remove(f);
    }
    // rmdir removes only an empty folder: whatever else is there keeps it.
    QDir().rmdir(folder);
}

} // namespace rb
