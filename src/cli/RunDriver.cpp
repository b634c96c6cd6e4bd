#include "RunDriver.h"

#include "CliPrompt.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/text/TextHelpers.h"
#include "media/convert/OutputFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rb::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_count = 0;
volatile std::sig_atomic_t g_first = 0;

void onStop(int sig) {
    g_count = g_count + 1;
    if (g_count >= 2) {
        media::OutputFile::RemoveOwnNow();
        ::_exit(128 + sig);
    }
    g_first = sig;
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_pipe[1], &c, 1);
}

void stopHandlers(bool on) {
    struct sigaction sa {};
    sa.sa_handler = on ? onStop : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kStopSignals)
        ::sigaction(sig, &sa, nullptr);
    // A reader that went away must not end the program in the middle of a file.
    std::signal(SIGPIPE, on ? SIG_IGN : SIG_DFL);
}

} // namespace

DrivenRun DriveRun(run::RunMachine& run, const std::function<bool()>& start, const QString& overwrite,
                   const QString& inhibitReason, QTextStream& out, QTextStream& err, const RunBar& bar) {
    DrivenRun result;
    const bool tty = ::isatty(STDOUT_FILENO);
    QElapsedTimer clock;
    int overall = 0, maximum = 100, printed = -1;
    QString current;
    auto percent = [&] {
        if (bar.percent) return bar.percent(overall, maximum);
        return maximum > 0 ? RoundHalfEven(100.0 * overall / maximum) : 0;
    };
    auto named = [&](const QString& item) {
        const QString stage = bar.stageName ? bar.stageName() : QString();
        return stage.isEmpty() ? item : stage + QLatin1Char(' ') + item;
    };
    auto left = [&]() -> QString {
        const int pct = percent();
        if (pct <= 0) return QStringLiteral("--:--:--");
        return SecondsAsTimeString(RoundHalfEven(clock.elapsed() / 1000.0 / pct * (100 - pct)));
    };
    auto drawBar = [&] {
        if (!tty) return;
        const int pct = percent();
        const int width = 24;
        const int filled = qBound(0, pct * width / 100, width);
        out << "\r\033[K[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.'))
            << "] " << pct << "% " << named(current).left(40) << "  left " << left();
        out.flush();
    };
    QObject::connect(&run, &run::RunMachine::logLine, &run, [&](const QString& line) {
        if (tty) out << "\r\033[K";
        out << line << "\n";
        out.flush();
        drawBar();
    });
    QObject::connect(&run, &run::RunMachine::totalLabel, &run, [&](const QString& t) { current = t; });
    QObject::connect(&run, &run::RunMachine::overallBar, &run, [&](int value, int max, const QString& text) {
        overall = value;
        maximum = max;
        if (tty) {
            drawBar();
        } else if (value / 25 != printed / 25) {
            printed = value; // plain output: a line every quarter of a step
            out << named(current) << " " << text << ", time left " << left() << "\n";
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

    QSocketNotifier* notifier = nullptr;
    if (::pipe2(g_pipe, O_CLOEXEC) == 0) {
        notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &run);
        QObject::connect(notifier, &QSocketNotifier::activated, &run, [&] {
            char c;
            [[maybe_unused]] const auto r = ::read(g_pipe[0], &c, 1);
            if (result.interrupted) return;
            result.interrupted = true;
            if (tty) out << "\r\033[K";
            out << "Interrupted: stopping (Ctrl-C again to quit at once)\n";
            out.flush();
            run.AbortNow();
        });
        g_count = 0;
        g_first = 0;
        stopHandlers(true);
    }

    QEventLoop loop;
    QObject::connect(&run, &run::RunMachine::finished, &loop, [&](bool a) {
        result.aborted = a;
        loop.quit();
    });
    {
        const auto inhibitor = Power().InhibitSleep(inhibitReason);
        clock.start();
        result.started = start();
        if (result.started && run.isRunning()) loop.exec();
    }
    stopHandlers(false);
    result.failed = run.hadError();
    delete notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    // A conversion stuck in the system was let go when aborted; its file goes with us.
    media::OutputFile::RemoveOwnNow();
    if (tty) out << "\r\033[K";
    out.flush();
    if (result.interrupted) result.signal = g_first ? int(g_first) : SIGINT;
    return result;
}

int ReadScenarioByName(const QString& name, ScenarioModel& model, QTextStream& err) {
    if (!ScenExists(name)) {
        err << "No converting scenario named '" << name << "'. See: reelbatch-cli scenarios\n";
        return 2;
    }
    QString parseMessage;
    if (!SelectScen(model, name, &parseMessage)) {
        err << "The scenario '" << name << "' cannot be read:\n"
            << QString(parseMessage).replace("\r\n", "\n") << "\n";
        return 1;
    }
    return 0;
}

int ExitStatus(const DrivenRun& r) {
    if (r.interrupted) return 128 + r.signal;
    if (!r.started || r.aborted || r.failed) return 1;
    return 0;
}

void TellFailures(const run::RunMachine& run, QTextStream& err, bool byOutput) {
    for (const run::RunMachine::FailedConversion& f : run.failures())
        err << "Failed: " << (byOutput ? f.output : f.source) << "\n";
    err.flush();
}

int ParseJobs(const QString& text) {
    if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 1 && n <= 64 ? n : -1;
}

QString JobsHelp() {
    return QStringLiteral(
        "  --jobs N|auto      items converted at once (default: the option \"Items converted at\n"
        "                     once\"); auto converts a video format one item at a time and a\n"
        "                     sound format one item on every core\n");
}

} // namespace rb::cli
