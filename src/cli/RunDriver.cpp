/*
 * Drives one run machine to its end on the command line. DriveRun connects the machine's log
 * lines, current label and overall bar to a bar that is redrawn in place on a terminal, or to
 * occasional plain lines otherwise. It sets the overwrite policy and a stop-signal handler, then
 * starts the run under a sleep inhibitor and spins a local event loop until the finished signal
 * quits it. The lambdas capture DriveRun's locals by reference, so overall, maximum, current,
 * printed and result are shared between them. ReadScenarioByName, ExitStatus and TellFailures are
 * the helpers the commands call around it.
 */
#include "RunDriver.h"

#include "CliPrompt.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/StopSignals.h"
#include "core/text/TextHelpers.h"
#include "files/AtomicFile.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <csignal>
#include <unistd.h>

namespace rb::cli {

namespace {

// A second Ctrl-C ends the program at once; the file being written goes with it.
void removeOwnOutputs() {
    base::AtomicFile::RemoveOwnNow();
}

} // namespace

DrivenRun DriveRun(run::RunMachine& run, const std::function<bool()>& start, const QString& overwrite,
                   const QString& inhibitReason, QTextStream& out, QTextStream& err, const RunBar& bar) {
    DrivenRun result;
    const bool tty = ::isatty(STDOUT_FILENO);
    QElapsedTimer clock;
    int overall = 0, maximum = 100, printed = -1;
    QString current;
    // Without a stage function, this is overall over maximum as a percent, rounded half to even: 3
    // of 8 gives 37.5, which rounds to 38. A maximum of 0 gives 0.
    auto percent = [&] {
        if (bar.percent) return bar.percent(overall, maximum);
        return maximum > 0 ? RoundHalfEven(100.0 * overall / maximum) : 0;
    };
    auto named = [&](const QString& item) {
        const QString stage = bar.stageName ? bar.stageName() : QString();
        return stage.isEmpty() ? item : stage + QLatin1Char(' ') + item;
    };
    // Elapsed time is scaled by what remains: 30 s spent at 25 % gives 30 / 25 * 75 = 90 s. At 0 %
    // there is nothing to scale by, so dashes are shown.
    auto left = [&]() -> QString {
        const int pct = percent();
        if (pct <= 0) return QStringLiteral("--:--:--");
        return SecondsAsTimeString(RoundHalfEven(clock.elapsed() / 1000.0 / pct * (100 - pct)));
    };
    auto drawBar = [&] {
        if (!tty) return;
        const int pct = percent();
        const int width = 24;
        // Integer arithmetic: 50 % of a 24-mark bar gives 12 marks. qBound keeps a percent outside
        // 0..100 from drawing past the brackets.
        const int filled = qBound(0, pct * width / 100, width);
        // \r and ESC[K return to the start of the line and clear it, so each draw replaces the
        // last one. The label is cut to 40 characters.
        out << "\r\033[K[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.'))
            << "] " << pct << "% " << named(current).left(40) << "  left " << left();
        out.flush();
    };
    QObject::connect(&run, &run::RunMachine::logLine, &run, [&](const QString& line) {
        // On a terminal the bar is cleared first so the log line takes its place, and the bar is
        // drawn again under it.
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
    // "yes" replaces without asking. "no", or no interactive prompt, skips the file and says so on
    // err. Otherwise the bar line is cleared and the Yes/No/Cancel answer is returned as given.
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

    StopSignals stop(removeOwnOutputs);
    QObject::connect(&stop, &StopSignals::stopRequested, &run, [&] {
        // Later stop requests are ignored, so the message and AbortNow happen once. Which signal
        // it was is read from stop at the end.
        if (result.interrupted) return;
        result.interrupted = true;
        if (tty) out << "\r\033[K";
        out << "Interrupted: stopping (Ctrl-C again to quit at once)\n";
        out.flush();
        run.AbortNow();
    });

    QEventLoop loop;
    QObject::connect(&run, &run::RunMachine::finished, &loop, [&](bool a) {
        result.aborted = a;
        loop.quit();
    });
    {
        const auto inhibitor = Power().InhibitSleep(inhibitReason);
        clock.start();
        result.started = start();
        // The loop runs only when start succeeded and the machine is still running. A run that
        // finished inside start has already sent finished, and exec would then wait forever.
        if (result.started && run.isRunning()) loop.exec();
    }
    result.failed = run.hadError();
    // A conversion stuck in the system was let go when aborted; its file goes with us.
    base::AtomicFile::RemoveOwnNow();
    if (tty) out << "\r\033[K";
    out.flush();
    // With no recorded signal SIGINT is assumed, so ExitStatus gives 128 + 2 = 130.
    if (result.interrupted) result.signal = stop.first() ? stop.first() : SIGINT;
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
    // Interruption wins over the other outcomes: a stopped run exits with 128 + its signal even
    // though it also ended aborted.
    if (r.interrupted) return 128 + r.signal;
    if (!r.started || r.aborted || r.failed) return 1;
    return 0;
}

void TellFailures(const run::RunMachine& run, QTextStream& err, bool byOutput) {
    for (const run::RunMachine::FailedConversion& f : run.failures())
        err << "Failed: " << (byOutput ? f.output : f.source) << "\n";
    err.flush();
}

} // namespace rb::cli
