/*
 * Runs the CD burner on top of RunMachine. Start collects the items' sources and playing time,
 * warns when they exceed a CD's track limit or the disc's room, and checks an image path asked for
 * by name. It then makes a fresh work folder for the tracks and starts the machine on BurnPlan.
 * Handlers connected in the constructor set m_burnStarted when the burning label appears and
 * remove the track files after an abort. m_sources and m_leftOut, both by row, let leftOut name
 * the sources that did not reach the disc.
 */
#include "BurnRun.h"

#include "cAudioBurner.h"
#include "core/convert/OutputNaming.h"
#include "core/text/TextHelpers.h"
#include "media/burn/BurnDrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace rb {

namespace {

// Both names lead to one file: the same one, or links to it.
bool SameFile(const QString& a, const QString& b) {
    // Matching device and inode counts hard links and symlinks to one file as the same file. If
    // either stat fails, the names count as different.
    struct stat sa {
    }, sb{};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The longest name a file in the folder can have.
qsizetype NameLimit(const QString& folder) {
    // pathconf returns -1 when there is no limit or on error; NAME_MAX is used then.
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

} // namespace

BurnRun::BurnRun(ConvertPort& control, RunItems& items, cAudioBurner& burner, QObject* parent)
    : RunMachine(control, parent), m_items(items), m_burner(burner) {
    connect(this, &RunMachine::totalLabel, this, [this](const QString& text) {
        // The burn counts as begun on this exact text, which must match the label BurnPlan gives
        // its job step.
        if (text == QLatin1String("Burning... please wait.")) m_burnStarted = true;
    });
    connect(this, &RunMachine::finished, this, [this](bool aborted) {
        // An abort while converting leaves no track behind.
        if (aborted && end() == run::RunEnd::Aborted) RemoveTrackFiles();
    });
}

QString BurnRun::TooMuchReasons(int tracks, int seconds, int capacitySeconds) {
    QStringList why;
    if (tracks > media::burn::kMaxTracks)
        why << QStringLiteral("The list holds ") + QString::number(tracks) +
                   QStringLiteral(" items, and an audio CD takes at most 99 tracks.");
    // No room known (no disc in the drive) is told when the burn begins.
    if (capacitySeconds > 0 && seconds > capacitySeconds)
        why << QStringLiteral("The items play for ") + SecondsAsTimeString(seconds) +
                   QStringLiteral(", and the disc has room for ") + SecondsAsTimeString(capacitySeconds) +
                   QLatin1Char('.');
    // Each reason is one line, joined with \r\n.
    return why.join(QStringLiteral("\r\n"));
}

QString BurnRun::TooMuchForCd(int tracks, int seconds, int capacitySeconds) {
    const QString why = TooMuchReasons(tracks, seconds, capacitySeconds);
    if (why.isEmpty()) return QString();
    // For example, (10, 4800, 4440) gives the line about playing time, a blank line, and the
    // question. (10, 4800, 0) gives empty, because an unknown room is not compared.
    return why + QStringLiteral("\r\n\r\nThe burn may fail when the disc is full. Burn anyway?");
}

bool BurnRun::imageNamesAllowed(const BurnSettings& settings, bool& replace) {
    const QString cue = ImageCuePath(settings.imagePath);
    QStringList taken;
    // Both files an image makes are checked: the cue sheet and its data file.
    for (const QString& name : {cue, ImageBinPath(cue)}) {
        // Writing over a source to burn is refused outright, whatever the replace answer would be.
        for (const QString& source : m_sources)
            if (SameFile(name, source)) {
                MsgBox(QStringLiteral("The disc image cannot be written to ") + name +
                       QStringLiteral(": it is one of the files to burn."));
                return false;
            }
        const QFileInfo fi(name);
        QString why;
        if (fi.isDir())
            why = QStringLiteral("it is a folder.");
        else if (QFile::encodeName(fi.fileName()).size() > NameLimit(fi.absolutePath()))
            why = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)) + QLatin1Char('.');
        if (!why.isEmpty()) {
            MsgBox(QStringLiteral("The disc image cannot be written to ") + name + QStringLiteral(": ") +
                   why);
            return false;
        }
        // A dangling symlink counts as taken: exists() follows the link, isSymLink() does not.
        if (fi.exists() || fi.isSymLink()) taken << name;
    }
    // Questions come only after both names pass the checks, so none is asked for an image that
    // cannot be written. Any answer but Yes stops the start.
    for (const QString& name : taken) {
        const PromptAnswer a = settings.replaceImage ? settings.replaceImage(name)
                                                     : Ask(OverwriteQuestion(name), PromptButtons::YesNo);
        if (a != PromptAnswer::Yes) return false;
    }
    replace = !taken.isEmpty();
    return true;
}

bool BurnRun::Start(const BurnSettings& settings) {
    // A run already under way is not restarted.
    if (isRunning()) return false;
    m_settings = settings;
    m_settings.tempFolder = WithTrailingSlash(settings.tempFolder);
    m_burnStarted = false;
    m_leftOut.clear();
    // The items are fixed here, so the sources, times and plan all see the same rows.
    m_items.BeginRun();
    const int n = m_items.ItemCount();
    m_sources.clear();
    int seconds = 0;
    for (int row = 1; row <= n; ++row) {
        m_sources << m_items.Cell(row, QStringLiteral("COL_SOURCE"));
        // A track is at least four seconds on the disc.
        seconds += qMax(4, TimeTextToSeconds(m_items.Cell(row, QStringLiteral("Time"))));
    }
    // What the window last read of the disc, else asked now (the command line reads nothing ahead).
    const DriveFacts* facts = m_burner.Facts(settings.drive);
    const qint64 room = facts ? facts->diskCapacity : m_burner.DiskCapacity(settings.drive);
    // Room divided by the per-second capacity gives seconds. A room of 0 gives 0, which
    // TooMuchReasons skips.
    const int capacity = int(room / cAudioBurner::kCapacityPerSecond);
    const QString tooMuch = TooMuchForCd(n, seconds, capacity);
    if (!tooMuch.isEmpty()) {
        const bool goOn = settings.goOnWhenTooMuch ? settings.goOnWhenTooMuch(tooMuch)
                                                   : Ask(tooMuch, PromptButtons::YesNo) == PromptAnswer::Yes;
        if (!goOn) return false;
    }

    const bool toImage = settings.drive == m_burner.ImageDrive();
    const bool named = toImage && !settings.imagePath.isEmpty();
    bool replace = false;
    // A named image is checked before any folder is made, so a refusal leaves the last run's
    // tracks in place.
    if (named && !imageNamesAllowed(settings, replace)) return false;

    const QString temp = m_settings.tempFolder;
    // The new folder is made before m_tracks is replaced, so a failure here keeps the last run's
    // tracks.
    base::WorkFolder tracks(QFile::encodeName(temp).toStdString());
    if (!tracks.Ok()) {
        MsgBox(QStringLiteral("The path: ") + temp + QStringLiteral(" cannot be created.\r\n") +
               QString::fromStdString(tracks.Error()));
        return false;
    }
    m_tracks = std::move(tracks); // the last run's tracks go now
    // An empty path lets the burner choose a new name.
    if (toImage) m_burner.setImagePath(named ? ImageCuePath(settings.imagePath) : QString(), replace);

    // The plan gets a copy whose log and leftOut feed this run; m_settings keeps the caller's
    // callbacks.
    BurnSettings s = m_settings;
    s.log = [this](const QString& text) { emit logLine(LogLine(text)); };
    s.leftOut = [this](int row) { m_leftOut << row; };
    return RunMachine::Start(BurnPlan(m_items, m_burner, m_tracks, s));
}

QString BurnRun::trackFolder() const {
    return QFile::decodeName(QByteArray::fromStdString(m_tracks.Path()));
}

QStringList BurnRun::leftOut() const {
    QStringList out;
    for (int row : m_leftOut)
        out << m_sources.value(row - 1);
    return out;
}

void BurnRun::RemoveTrackFiles() {
    m_tracks.Remove();
    // rmdir removes only an empty folder: whatever else is there keeps it.
    if (!m_settings.tempFolder.isEmpty()) QDir().rmdir(m_settings.tempFolder);
}

} // namespace rb
