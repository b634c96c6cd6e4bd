#include "JoinCommand.h"

#include "CliPrompt.h"
#include "ListCommands.h"
#include "core/convert/ConverterPlan.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/join/JoinRun.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ItemsList.h"
#include "core/lists/ListRunItems.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/text/TextHelpers.h"
#include "media/convert/OutputFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rb::cli {

namespace {

// The first stop signal aborts the run cleanly; a second ends the program at once.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
int g_sigPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_interrupts = 0;
volatile std::sig_atomic_t g_firstSignal = 0;
void onStopSignal(int sig) {
    g_interrupts = g_interrupts + 1;
    if (g_interrupts >= 2) {
        media::OutputFile::RemoveOwnNow();
        ::_exit(128 + sig);
    }
    g_firstSignal = sig;
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_sigPipe[1], &c, 1);
}

void setStopHandlers(bool on) {
    struct sigaction sa {};
    sa.sa_handler = on ? onStopSignal : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kStopSignals)
        ::sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, on ? SIG_IGN : SIG_DFL);
}

QString usageText() {
    return QStringLiteral(
        "Usage: reelbatch-cli join --scenario NAME [--bridge NAME] --to DIR [--name PATTERN]\n"
        "                          [--overwrite ask|yes|no] [--list LIST | FILE...]\n");
}

// Reads a scenario by name; false (and the reason on `err`) when it is not there or unreadable.
bool readScenario(const QString& name, ScenarioModel& model, QTextStream& err, int* code) {
    if (!ScenExists(name)) {
        err << "No converting scenario named '" << name << "'. See: reelbatch-cli scenarios\n";
        *code = 2;
        return false;
    }
    QString parseMessage;
    if (!SelectScen(model, name, &parseMessage)) {
        err << "The scenario '" << name << "' cannot be read:\n"
            << QString(parseMessage).replace("\r\n", "\n") << "\n";
        *code = 1;
        return false;
    }
    return true;
}

} // namespace

QString JoinHelp() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Joins the files, or every item of an items list, into one file, as the joiner window\n"
               "does: each item is converted with the bridging scenario into an MPEG file in DIR/tmp/,\n"
               "those files are appended into one, and that is converted once with the scenario into\n"
               "DIR. The temporary files are removed at the end; other files in DIR/tmp/ stay.\n"
               "\n"
               "  --scenario NAME    the destination format's converting scenario\n"
               "  --bridge NAME      the bridging scenario (default: \"Joining Bridge\")\n"
               "  --to DIR           the destination folder; it is made when missing\n"
               "  --name PATTERN     the joined file's name (default: "
               "\"Joined_File-[date]-[time].[dest_extension]\";\n"
               "                     also [time], [source_extension])\n"
               "  --overwrite ask    ask before replacing a file (on a terminal; otherwise skip it)\n"
               "  --overwrite yes    replace existing files\n"
               "  --overwrite no     never replace a file\n"
               "  --list LIST        join an items list, by name or as a path to its file\n"
               "  --                 everything after it is a file\n"
               "  --help             show this help\n"
               "\n"
               "Exit status: 0 when the joined file was made, 1 when it was not (a failure, or the run\n"
               "was cancelled), 2 on a usage error, 128 + the signal's number when stopped by Ctrl-C\n"
               "(130), a hang-up (129) or a termination request (143).\n");
}

int RunJoin(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString scenario, bridge = QStringLiteral("Joining Bridge"), dest, pattern = kDefaultJoinedFileName,
                      overwrite = QStringLiteral("ask"), list;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--scenario"))
            ok = value(scenario);
        else if (a == QLatin1String("--bridge"))
            ok = value(bridge);
        else if (a == QLatin1String("--to"))
            ok = value(dest);
        else if (a == QLatin1String("--name"))
            ok = value(pattern);
        else if (a == QLatin1String("--overwrite"))
            ok = value(overwrite);
        else if (a == QLatin1String("--list"))
            ok = value(list);
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << JoinHelp();
            out.flush();
            return 0;
        } else if (a == QLatin1String("--"))
            files << args.mid(i + 1), i = static_cast<int>(args.size());
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            files << a;
        if (!ok) {
            err << "reelbatch-cli join: bad argument '" << a << "'\n" << usageText();
            return 2;
        }
    }
    const bool overwriteOk = overwrite == QLatin1String("ask") || overwrite == QLatin1String("yes") ||
                             overwrite == QLatin1String("no");
    if (scenario.isEmpty() || dest.isEmpty() || pattern.isEmpty() || !overwriteOk ||
        (list.isEmpty() == files.isEmpty())) {
        err << usageText();
        return 2;
    }

    CheckScens();
    int code = 0;
    ScenarioModel destModel, bridgeModel;
    if (!readScenario(scenario, destModel, err, &code) || !readScenario(bridge, bridgeModel, err, &code))
        return code;

    auto items = std::make_shared<ItemsList>();
    QString listName = list;
    if (!list.isEmpty()) {
        const QString path = ResolveListPath(list);
        if (!FileExists(path)) {
            err << "No items list at " << path << "\n";
            return 2;
        }
        items->setPath(path);
        const ReadResult<ListLoad> c = items->Load();
        if (!c.ok() && !c.missing()) {
            err << "The list " << path << " cannot be read: " << c.error() << "\n";
            return 1;
        }
        listName = QFileInfo(path).completeBaseName();
    } else {
        for (const QString& f : files) {
            if (!IsValidUtf8Name(f)) {
                err << "Cannot join: " << f << "\n" << kNotUtf8Name << "\n";
                return 1;
            }
            const QFileInfo fi(f);
            items->append(MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeTexts{}));
        }
        listName = QStringLiteral("command line");
    }
    if (items->count() < 2) {
        err << "Nothing to join: add more than one file.\n";
        return 1;
    }
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    cVideo video;
    cVideoPort port(video);
    ListRunItems runItems(items);
    JoinRun run(port, runItems);
    port.attach(run);

    const bool tty = ::isatty(STDOUT_FILENO);
    QElapsedTimer clock;
    int stage = 0, overall = 0, overallMax = 1, printed = -1;
    const QStringList stageNames = {QString(), QStringLiteral("Bridging"), QStringLiteral("Joining"),
                                    QStringLiteral("Converting")};
    QString current;
    // The whole join counts three parts: bridging, joining and converting each take a third.
    auto wholePercent = [&] {
        const double inStage = double(overall) / qMax(1, overallMax);
        return RoundHalfEven(((qMax(1, stage) - 1) + inStage) * 100.0 / 3.0);
    };
    auto timeLeft = [&]() -> QString {
        const int pct = wholePercent();
        if (pct <= 0) return QStringLiteral("--:--:--");
        return SecondsAsTimeString(RoundHalfEven(clock.elapsed() / 1000.0 / pct * (100 - pct)));
    };
    auto drawBar = [&] {
        if (!tty) return;
        const int pct = wholePercent();
        const int width = 24;
        const int filled = qBound(0, pct * width / 100, width);
        out << "\r\033[K[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.'))
            << "] " << pct << "% " << stageNames.value(stage) << " " << current.left(32) << "  left "
            << timeLeft();
        out.flush();
    };
    QObject::connect(&run, &run::RunMachine::logLine, [&](const QString& line) {
        if (tty) out << "\r\033[K";
        out << line << "\n";
        out.flush();
        drawBar();
    });
    QObject::connect(&run, &run::RunMachine::totalLabel, [&](const QString& t) { current = t; });
    QObject::connect(&run, &run::RunMachine::overallBar, [&](int value, int maximum, const QString& text) {
        overall = value;
        overallMax = maximum;
        if (tty) {
            drawBar();
        } else if (value / 25 != printed / 25) {
            printed = value;
            out << stageNames.value(stage) << " " << current << " " << text << ", time left " << timeLeft()
                << "\n";
            out.flush();
        }
    });
    run.setOverwritePolicy([&](const QString& path) {
        if (overwrite == QLatin1String("yes")) return PromptAnswer::Yes;
        if (overwrite == QLatin1String("no") || !CliPrompt::interactive()) {
            err << "Exists, skipped: " << path << "\n";
            err.flush();
            return PromptAnswer::No;
        }
        if (tty) out << "\r\033[K";
        out.flush();
        return CliPrompt().ask(OverwriteQuestion(path), QString(), PromptButtons::YesNoCancel);
    });

    bool interrupted = false;
    if (::pipe2(g_sigPipe, O_CLOEXEC) == 0) {
        auto* notifier = new QSocketNotifier(g_sigPipe[0], QSocketNotifier::Read, &run);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char c;
            [[maybe_unused]] const auto r = ::read(g_sigPipe[0], &c, 1);
            if (interrupted) return;
            interrupted = true;
            if (tty) out << "\r\033[K";
            out << "Interrupted: stopping (Ctrl-C again to quit at once)\n";
            out.flush();
            run.AbortNow();
        });
        g_interrupts = 0;
        g_firstSignal = 0;
        setStopHandlers(true);
    }

    QEventLoop loop;
    bool aborted = false;
    QObject::connect(&run, &run::RunMachine::finished, [&](bool a) {
        aborted = a;
        loop.quit();
    });
    const auto inhibitor = Power().InhibitSleep(QStringLiteral("Joining"));
    clock.start();

    JoinSettings settings;
    settings.destFolder = dest;
    settings.namePattern = pattern;
    settings.listName = listName;
    RunSettings b, d;
    ReadScenarioInto(b, bridgeModel);
    ReadScenarioInto(d, destModel);
    settings.bridge = b.control;
    settings.bridgeFormatItem = b.formatItem;
    settings.destination = d.control;
    settings.destFormatItem = d.formatItem;
    settings.onStage = [&](JoinStage s) { stage = int(s); };
    if (!run.Start(settings)) {
        setStopHandlers(false);
        err << "No join: the destination folder " << dest << " is not there.\n";
        return 1;
    }
    if (run.isRunning()) loop.exec();
    setStopHandlers(false);
    media::OutputFile::RemoveOwnNow();
    // The temporary files go with the run; the user's files in the work folder stay.
    RemoveJoinTempFiles(run.madeFiles(), JoinWorkFolder(dest));
    if (tty) out << "\r\033[K";

    const bool made = !aborted && run.end() == run::RunEnd::Completed && run.convertedCount() > 0 &&
                      run.failedCount() == 0 && !run::RunMachine::RunErrorFlag();
    if (made)
        out << "Joined " << items->count() << " items into " << dest << "\n";
    else
        out << "The items were not joined (" << run.failedCount() << " failed, " << run.skippedCount()
            << " skipped)\n";
    out.flush();
    if (interrupted) return 128 + (g_firstSignal ? int(g_firstSignal) : SIGINT);
    return made ? 0 : 1;
}

} // namespace rb::cli
