/*
 * Starts a join run: a list of fewer than two items, or a missing destination folder or run
 * folder, refuses the start with false. Otherwise it drops the previous run's folder, makes a new
 * one, lets the window adjust the settings and hands the joiner's plan to the run machine. The
 * stage callback is wrapped so the failed rows are collected as joining begins.
 */
#include "JoinRun.h"

#include "core/files/FileHelpers.h"
#include "core/run/DestinationFolder.h"
#include "core/settings/Prompt.h"

#include <QFile>
#include <QFileInfo>

namespace rb {

JoinRun::JoinRun(ConvertPort& control, RunItems& items, QObject* parent)
    : RunMachine(control, parent), m_items(items) {}

QString JoinRun::NothingToJoin(const QString& listName) {
    return QStringLiteral("Nothing to join.\r\n\r\nAdd more then one file to the '") + listName +
           QStringLiteral("' items list.") + QString(13, QLatin1Char(' '));
}

QString JoinRun::workFolder() const {
    return QFile::decodeName(m_work.Path().c_str());
}

void JoinRun::RemoveWorkFiles() {
    // A running plan writes its bridges and joined file into this folder, so it is removed only
    // between runs.
    if (!isRunning()) m_work.Remove();
}

bool JoinRun::Start(const JoinSettings& settings) {
    if (isRunning()) return false;
    m_settings = settings;
    // The slash matters: JoinWorkFolder appends "tmp/" straight to it.
    m_settings.destFolder = WithTrailingSlash(settings.destFolder);
    if (m_items.ItemCount() < 2) {
        MsgBox(NothingToJoin(settings.listName));
        return false;
    }
    if (!run::PrepareDestinationFolder(m_settings.destFolder)) return false;
    // The last run's folder, kept to be looked into, goes as the next run starts.
    m_work.Remove();
    // Cleared on every start, so failedRows only ever names the rows of the latest run.
    m_failedRows.clear();
    const QString work = JoinWorkFolder(m_settings.destFolder);
    m_work = base::WorkFolder(QFile::encodeName(work).toStdString());
    if (!m_work.Ok()) {
        MsgBox(QStringLiteral("The path: ") + work + QStringLiteral(" cannot be created.\r\n\r\n") +
               QString::fromLocal8Bit(m_work.Error().c_str()));
        return false;
    }
    if (m_beforeRun) m_beforeRun(m_settings);
    m_items.BeginRun();
    JoinSettings planned = m_settings;
    // Once bridging is over, a row without its bridge is an item that failed.
    const QStringList bridges = JoinBridgeFiles(m_items, m_work);
    planned.onStage = [this, bridges, told = m_settings.onStage](JoinStage stage) {
        // At the Joining stage every bridging step is over, so a missing bridge file marks its
        // row: when bridges[1] is absent, row 2 is recorded.
        if (stage == JoinStage::Joining)
            for (int i = 0; i < bridges.size(); ++i)
                if (!QFileInfo(bridges[i]).isFile()) m_failedRows << i + 1;
        if (told) told(stage);
    };
    return RunMachine::Start(JoinPlan(m_items, planned, m_work));
}

} // namespace rb
