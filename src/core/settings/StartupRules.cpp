/*
 * Reads the desktop start's command line: whether the window starts hidden, and which arguments
 * are help, version, unknown options or files. Alongside it builds the help, version and
 * exit-confirmation texts. ParseDesktopArguments resolves file arguments against the given folder
 * and sorts them into usable files and everything else.
 */
#include "StartupRules.h"

#include "Identity.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <csignal>

namespace rb {
// Drops the program name and joins the rest with single spaces, so StartsHidden matches only when
// "-st" is the sole argument.
QString CommandLineText(const QStringList& arguments) { return arguments.mid(1).join(QLatin1Char(' ')); }
bool StartsHidden(const QString& commandLine) { return commandLine == QLatin1String("-st"); }
QString ExitQuestion() { return QStringLiteral("Are you sure you want to exit '") + AppTitle() + QStringLiteral("' ?"); }

DesktopArguments ParseDesktopArguments(const QStringList& arguments, const QString& cwd) {
    DesktopArguments out;
    bool options = true;
    for (const QString& arg : arguments.mid(1)) {
        // After "--" every argument is taken as a file, even "-st" or "--help".
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            out.help = true;
            continue;
        }
        if (options && arg == QLatin1String("--version")) {
            out.version = true;
            continue;
        }
        if (options && arg == QLatin1String("-st")) continue;
        // A lone "-" is not an option and goes on to be tried as a path.
        if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            out.unknown << arg;
            continue;
        }
        QString path = arg;
        if (arg.startsWith(QLatin1String("file:"))) {
            const QUrl url(arg);
            // Only file: URLs naming a local file become paths; other arguments are resolved as
            // written.
            if (url.isLocalFile()) path = url.toLocalFile();
        }
        // Relative paths are resolved against cwd; a missing, empty or non-regular file lands in
        // notFiles as the argument was given, not as resolved.
        const QFileInfo fi(QDir(cwd).absoluteFilePath(path));
        // As with files dropped on the list: ordinary files that hold something.
        if (fi.isFile() && fi.size() > 0)
            out.files << QDir::cleanPath(fi.absoluteFilePath());
        else
            out.notFiles << arg;
    }
    return out;
}

QString DesktopHelp() {
    return QStringLiteral(
        "Usage: reelbatch [-st] [FILE...]\n"
        "\n"
        "Starts the media conversion suite's main window. The files given are added to the\n"
        "current items list, as files dropped on the list are (each is probed first). When a\n"
        "window is open already (for the same data folder), the files go to it instead and\n"
        "this start ends.\n"
        "\n"
        "  -st        start with the main window hidden (only when it is the whole command line)\n"
        "  --         everything after it is a file, also names that begin with \"-\"\n"
        "  --help     show this help\n"
        "  --version  print the product title and version\n"
        "\n"
        "REELBATCH_HOME=DIR keeps the data folder in DIR/data and the settings in DIR/config.\n"
        "REELBATCH_EDITION=full turns every tool on.\n"
        "The command-line front-end is reelbatch-cli (see: reelbatch-cli --help).\n");
}

void IgnoreFileSizeLimitSignal() {
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

QString VersionLine() {
    return AppTitle() + QStringLiteral(" (") + InsideVersion + QStringLiteral(")");
}
} // namespace rb
