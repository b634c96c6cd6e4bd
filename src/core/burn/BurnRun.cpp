#include "BurnRun.h"

#include "cAudioBurner.h"
#include "core/convert/OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "media/burn/BurnDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rb {

BurnRun::BurnRun(ConvertPort& control, RunItems& items, cAudioBurner& burner, QObject* parent)
    : RunMachine(control, parent), m_items(items), m_burner(burner) {
    RunMachine::setOverwritePolicy([this](const QString& path) {
        // A track file this window made before is its own to replace.
        if (m_made.contains(path)) return PromptAnswer::Yes;
        const PromptAnswer a =
            m_userPolicy ? m_userPolicy(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
        if (a == PromptAnswer::Yes) m_made.insert(path);
        return a;
    });
    connect(this, &RunMachine::totalLabel, this, [this](const QString& text) {
        if (text == QLatin1String("Burning... please wait.")) m_burnStarted = true;
    });
    connect(this, &RunMachine::finished, this, [this](bool aborted) {
        // An abort while converting leaves no track behind.
        if (aborted && end() == run::RunEnd::Aborted) RemoveTrackFiles();
    });
}

QString BurnRun::TooMuchForCd(int tracks, int seconds, int capacitySeconds) {
    QStringList why;
    if (tracks > media::burn::kMaxTracks)
        why << QStringLiteral("The list holds ") + QString::number(tracks) +
                   QStringLiteral(" items, and an audio CD takes at most 99 tracks.");
    // No room known (no disc in the drive) is told when the burn begins.
    if (capacitySeconds > 0 && seconds > capacitySeconds)
        why << QStringLiteral("The items play for ") + SecondsAsTimeString(seconds) +
                   QStringLiteral(", and the disc has room for ") + SecondsAsTimeString(capacitySeconds) +
                   QLatin1Char('.');
    if (why.isEmpty()) return QString();
    return why.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\nThe burn may fail when the disc is full. Burn anyway?");
}

bool BurnRun::Start(const BurnSettings& settings) {
    if (isRunning()) return false;
    m_settings = settings;
    m_settings.tempFolder = WithTrailingSlash(settings.tempFolder);
    m_burnStarted = false;
    m_items.BeginRun();
    const int n = m_items.ItemCount();
    int seconds = 0;
    for (int row = 1; row <= n; ++row) {
        // A track is at least four seconds on the disc.
        seconds += qMax(4, TimeTextToSeconds(m_items.Cell(row, QStringLiteral("Time"))));
    }
    // What the window last read of the disc, else asked now (the command line reads nothing ahead).
    const DriveFacts* facts = m_burner.Facts(settings.drive);
    const qint64 room = facts ? facts->diskCapacity : m_burner.DiskCapacity(settings.drive);
    const int capacity = int(room / cAudioBurner::kCapacityPerSecond);
    const QString tooMuch = TooMuchForCd(n, seconds, capacity);
    if (!tooMuch.isEmpty() && Ask(tooMuch, PromptButtons::YesNo) != PromptAnswer::Yes) return false;

    const QString temp = m_settings.tempFolder;
    if (MakeFolder(temp) != 0 || !FolderExists(temp)) {
        MsgBox(QStringLiteral("The path: ") + temp + QStringLiteral(" cannot be created."));
        return false;
    }
    // The track names free now are the run's own once it writes them.
    for (const QString& t : BurnTrackFiles(m_items, temp)) {
        const QFileInfo fi(t);
        if (!fi.exists() && !fi.isSymLink()) m_made.insert(t);
    }
    BurnSettings s = m_settings;
    s.log = [this](const QString& text) { emit logLine(LogLine(text)); };
    return RunMachine::Start(BurnPlan(m_items, m_burner, s));
}

void BurnRun::RemoveTrackFiles() {
    const QString folder = m_settings.tempFolder;
    for (auto it = m_made.begin(); it != m_made.end();) {
        const QFileInfo fi(*it);
        if (fi.isFile() && !fi.isSymLink()) QFile::remove(*it);
        it = m_made.erase(it);
    }
    // rmdir removes only an empty folder: whatever else is there keeps it.
    if (!folder.isEmpty()) QDir().rmdir(folder);
}

} // namespace rb
