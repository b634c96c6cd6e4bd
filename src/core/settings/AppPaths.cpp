#include "AppPaths.h"

#include "EndSound.h"
#include "Identity.h"
#include "core/files/FileHelpers.h"
#include "core/text/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace rb {

namespace {
QString g_shipped;

QString home() {
    return QString::fromLocal8Bit(qgetenv("REELBATCH_HOME"));
}

QString xdg(const char* var, const QString& fallbackBelowHome) {
    QString v = QString::fromLocal8Bit(qgetenv(var));
    if (v.isEmpty()) v = QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
    return v;
}
} // namespace

QString DataDir() {
    const QString h = home();
    if (!h.isEmpty()) return WithTrailingSlash(h) + QStringLiteral("data/");
    return WithTrailingSlash(xdg("XDG_DATA_HOME", QStringLiteral(".local/share"))) + ProductTitle +
           QLatin1Char('/');
}

QString ConfigDir() {
    const QString h = home();
    if (!h.isEmpty()) return WithTrailingSlash(h) + QStringLiteral("config/");
    return WithTrailingSlash(xdg("XDG_CONFIG_HOME", QStringLiteral(".config"))) + CompanyKey +
           QLatin1Char('/') + ProductTitle + QLatin1Char('/');
}

void SetShippedDataDir(const QString& dir) {
    g_shipped = WithTrailingSlash(dir);
}

QString ShippedDataDir() {
    if (!g_shipped.isEmpty()) return g_shipped;
    const QString env = QString::fromLocal8Bit(qgetenv("REELBATCH_SHIPPED_DATA"));
    if (!env.isEmpty()) return WithTrailingSlash(env);
    // Installed beside the executable (share/reelbatch), or a data/ folder beside it.
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& cand : {app + QStringLiteral("/../share/reelbatch"), app + QStringLiteral("/data")}) {
        if (QFileInfo(cand).isDir()) return WithTrailingSlash(QDir(cand).absolutePath());
    }
    // Only a program run from the build folder takes the source tree's data/: an installed one
    // whose shared folder is missing seeds nothing rather than files of a checkout that may
    // have changed since, or be gone.
    if (RunsFromBuildTree(app)) return WithTrailingSlash(QStringLiteral(REELBATCH_SOURCE_DATA));
    return {};
}

bool RunsFromBuildTree(const QString& programDir) {
    const QString build = QDir::cleanPath(QStringLiteral(REELBATCH_BINARY_DIR));
    const QString dir = QDir::cleanPath(QFileInfo(programDir).canonicalFilePath());
    return !dir.isEmpty() && (dir == build || dir.startsWith(build + QLatin1Char('/')));
}

QString HelpDir() {
    // The pages come with the program, so its own shipped copy is shown (it is the one that
    // matches this version); the data folder's copy serves where nothing was shipped.
    const QString shipped = ShippedDataDir();
    if (!shipped.isEmpty() && QFileInfo::exists(shipped + QStringLiteral("help/index.html")))
        return shipped + QStringLiteral("help/");
    return DataDir() + QStringLiteral("help/");
}

bool PrepareDataFolders() {
    MakeFolder(ConfigDir());
    const QString data = DataDir();
    if (MakeFolder(data) != 0) return false;
    EnsureNotifyWav(data + QStringLiteral("sound/notify.wav"));
    const QString shipped = ShippedDataDir();
    if (shipped.isEmpty()) return true;
    // Each shipped file is copied once; the list of those copied lets a user remove one for good.
    // Files the program cannot do without are restored whenever they are missing.
    const QString markerPath = ConfigDir() + QStringLiteral("seeded.txt");
    QStringList seeded = ReadTextFile(markerPath).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    bool changed = false;
    QDirIterator it(shipped, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = src.mid(shipped.size());
        const QString dst = data + rel;
        const bool always = AlwaysRestoredFiles().contains(rel);
        const QFileInfo there(dst);
        // A file the program cannot do without is also put back when it is there but empty.
        const bool usable = there.exists() && !(always && there.isFile() && there.size() == 0);
        if (usable || (seeded.contains(rel) && !always)) continue;
        MakeFolder(GetParentFolder(dst));
        // The copy is whole or not made at all (a full disk), and is then tried at the next start.
        if (CopyFileAtomic(src, dst)) {
            if (!seeded.contains(rel)) {
                seeded << rel;
                changed = true;
            }
        }
    }
    if (changed) WriteTextFile(seeded.join(QStringLiteral("\r\n")), markerPath);
    return true;
}

const QStringList& AlwaysRestoredFiles() {
    static const QStringList files{QStringLiteral("Scens/A General.xml")};
    return files;
}

} // namespace rb
