#include "ConvertCommand.h"

#include "CliPrompt.h"
#include "RunDriver.h"
#include "ItemEditOptions.h"
#include "ListCommands.h"
#include "core/convert/BatchRun.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ListRunItems.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/PathHistory.h"
#include "core/text/TextHelpers.h"
#include "media/convert/OutputFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rb::cli {

namespace {

// Ctrl-C, a hang-up or a termination request: the first aborts the run cleanly; a second
// ends the program at once, taking the unfinished output with it.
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
    // A reader that went away must not end the program in the middle of a file.
    std::signal(SIGPIPE, on ? SIG_IGN : SIG_DFL);
}

QString usageText() {
    return QStringLiteral(
        "Usage: reelbatch-cli convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] "
        "[--jobs N|auto] [--list LIST | [--start HH:MM:SS --until HH:MM:SS | --size-mb N] [--title T] "
        "[--author A] [--comment C] FILE...]\n");
}

} // namespace

bool OptionsAskForHelp(const QStringList& args) {
    for (const QString& a : args) {
        if (a == QLatin1String("--")) return false;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) return true;
    }
    return false;
}

QString ConvertHelp() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Converts the files, or every item of an items list (with its range and tags), with a\n"
               "converting scenario, one after the other, as the converter window does.\n"
               "\n"
               "  --scenario NAME    the converting scenario (see: reelbatch-cli scenarios)\n"
               "  --to DIR           the destination folder (default: the last one used); it is made\n"
               "                     when missing\n"
               "  --overwrite ask    ask before replacing a file (on a terminal; otherwise skip it)\n"
               "  --overwrite yes    replace existing files\n"
               "  --overwrite no     skip items whose file exists, also one that appears while the\n"
               "                     item is converted\n"
               "  --list LIST        convert an items list, by name or as a path to its file\n") +
           JobsHelp() +
           QStringLiteral(
               "  --                 everything after it is a file, also names that begin with \"-\"\n"
               "\n"
               "For the files given here (the items of a list keep their own; see: reelbatch-cli list "
               "set):\n") +
           ItemEditOptions::Help() +
           QStringLiteral(
               "\n"
               "  --help             show this help\n"
               "\n"
               "Exit status: 0 when every item converted or was skipped, 1 when any failed or the run\n"
               "was cancelled, 2 on a usage error, 128 + the signal's number when stopped by Ctrl-C\n"
               "(130), a hang-up (129) or a termination request (143). A second signal ends the\n"
               "program at once.\n");
}

int RunConvert(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString scenario, dest, overwrite = QStringLiteral("ask"), list, jobs;
    QStringList files;
    ItemEditOptions edit;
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
        else if (a == QLatin1String("--to"))
            ok = value(dest);
        else if (a == QLatin1String("--overwrite"))
            ok = value(overwrite);
        else if (a == QLatin1String("--list"))
            ok = value(list);
        else if (a == QLatin1String("--jobs"))
            ok = value(jobs) && ParseJobs(jobs) >= 0;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << ConvertHelp();
            out.flush();
            return 0;
        } else if (a == QLatin1String("--"))
            files << args.mid(i + 1), i = static_cast<int>(args.size());
        else if (const ItemEditOptions::Take t = edit.take(args, i); t != ItemEditOptions::Take::NotMine)
            ok = t == ItemEditOptions::Take::Taken;
        else if (a.startsWith(QLatin1String("--")))
            ok = false;
        else
            files << a;
        if (!ok) {
            err << "reelbatch-cli convert: bad argument '" << a << "'\n" << usageText();
            return 2;
        }
    }
    const bool overwriteOk = overwrite == QLatin1String("ask") || overwrite == QLatin1String("yes") ||
                             overwrite == QLatin1String("no");
    if (scenario.isEmpty() || !overwriteOk || (list.isEmpty() == files.isEmpty())) {
        err << usageText();
        return 2;
    }
    if (edit.any() && !list.isEmpty()) {
        err << "The items of a list keep their own range and tags; change them with: reelbatch-cli list set\n";
        return 2;
    }
    if (const QString bad = edit.check(); !bad.isEmpty()) {
        err << bad << "\n";
        return 2;
    }

    CheckScens();
    ScenarioModel model;
    if (const int code = ReadScenarioByName(scenario, model, err)) return code;

    auto items = std::make_shared<ItemsList>();
    int unusable = 0; // files left out before the run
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
        if (c.ok() && c.value().dropped > 0)
            err << c.value().dropped << " items whose files are gone were left out.\n";
    } else {
        for (const QString& f : files) {
            if (!IsValidUtf8Name(f)) {
                // The name's bytes did not survive; no file can be opened by it.
                err << "Cannot convert: " << f << "\n" << kNotUtf8Name << "\n";
                ++unusable;
                continue;
            }
            // The run opens (and so probes) each file itself.
            const QFileInfo fi(f);
            ItemRecord item = MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeTexts{});
            edit.applyTo(item);
            items->append(item);
        }
    }
    if (items->isEmpty()) {
        err << "Nothing to convert.\n";
        return 1;
    }
    if (dest.isEmpty()) dest = ReadPathHistory().valueOr({}).value(0, DataDir());
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    cVideo video;
    cVideoPort port(video);
    ListRunItems runItems(items);
    BatchRun run(port, runItems);
    port.attach(run);
    if (!jobs.isEmpty()) run.setItemsAtOnce(ParseJobs(jobs));

    const bool tty = ::isatty(STDOUT_FILENO);
    const int n = items->count();
    QElapsedTimer clock;
    int overall = 0;
    int printed = -1;
    QString current;
    auto batchLeft = [&]() -> QString {
        if (overall <= 0) return QStringLiteral("--:--:--");
        const double done = double(overall) / (100.0 * n);
        return SecondsAsTimeString(RoundHalfEven(clock.elapsed() / 1000.0 / done * (1.0 - done)));
    };
    auto drawBar = [&] {
        if (!tty) return;
        const int pct = RoundHalfEven(double(overall) / n);
        const int width = 24;
        const int filled = qBound(0, pct * width / 100, width);
        out << "\r\033[K[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.'))
            << "] " << pct << "% " << current.left(40) << "  left " << batchLeft();
        out.flush();
    };
    QObject::connect(&run, &BatchRun::logLine, [&](const QString& line) {
        if (tty) out << "\r\033[K";
        out << line << "\n";
        out.flush();
        drawBar();
    });
    QObject::connect(&run, &BatchRun::totalLabel, [&](const QString& t) { current = t; });
    QObject::connect(&run, &BatchRun::overallBar, [&](int value, int, const QString& text) {
        overall = value;
        if (tty) {
            drawBar();
        } else if (value / 25 != printed / 25) {
            // Plain output: a line every quarter of an item.
            printed = value;
            out << current << " " << text << ", time left " << batchLeft() << "\n";
            out.flush();
        }
    });

    auto policy = [&](const QString& path) {
        if (overwrite == QLatin1String("yes")) return PromptAnswer::Yes;
        if (overwrite == QLatin1String("no") || !CliPrompt::interactive()) {
            err << "Exists, skipped: " << path << "\n";
            err.flush();
            return PromptAnswer::No;
        }
        if (tty) out << "\r\033[K";
        out.flush();
        return CliPrompt().ask(OverwriteQuestion(path), QString(), PromptButtons::YesNoCancel);
    };
    run.setOverwritePolicy(policy);

    // A stop signal aborts the run, which still ends through its done event.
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
    QObject::connect(&run, &BatchRun::finished, [&](bool a) {
        aborted = a;
        loop.quit();
    });
    const auto inhibitor = Power().InhibitSleep(QStringLiteral("Converting"));
    clock.start();
    RunSettings settings;
    settings.destFolder = dest;
    ReadScenarioInto(settings, model);
    if (!run.Start(settings)) {
        setStopHandlers(false);
        err << "No conversion: the destination folder " << dest << " is not there.\n";
        return 1;
    }
    if (run.isRunning()) loop.exec();
    setStopHandlers(false);
    // A conversion stuck in the system was let go when aborted; its file goes with us.
    media::OutputFile::RemoveOwnNow();
    if (tty) out << "\r\033[K";

    const int failed = run.failedCount() + unusable;
    out << run.convertedCount() << " of " << n + unusable << " converted into " << dest << " (" << failed
        << " failed, " << run.skippedCount() << " skipped)\n";
    out.flush();
    if (interrupted) return 128 + (g_firstSignal ? int(g_firstSignal) : SIGINT);
    if (aborted || BatchRun::RunErrorFlag() || unusable > 0) return 1;
    return 0;
}

} // namespace rb::cli
