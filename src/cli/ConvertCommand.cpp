#include "ConvertCommand.h"

#include "CliPrompt.h"
#include "ListCommands.h"
#include "core/convert/BatchRun.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/PowerControl.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ItemsListFile.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/PathHistory.h"
#include "core/text/TextHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>

namespace rb::cli {

namespace {

class ListItems : public RunItems {
public:
    std::vector<ItemRecord> rows;
    int ItemCount() const override { return static_cast<int>(rows.size()); }
    QString Cell(int row, const QString& key) const override {
        return row >= 1 && row <= ItemCount() ? rows[row - 1].value(key) : QString();
    }
    void DrowProgress(int row, const QString& text, bool percent) override {
        if (row >= 1 && row <= ItemCount()) SetProgress(rows[row - 1], text, percent);
    }
};

// The first Ctrl-C aborts the run cleanly; a second one ends the program at once.
int g_sigPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_interrupts = 0;
void onSigint(int) {
    g_interrupts = g_interrupts + 1;
    if (g_interrupts >= 2) ::_exit(130);
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_sigPipe[1], &c, 1);
}

QString usageText() {
    return QStringLiteral("Usage: reelbatch-cli convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] "
                          "[--list LIST | FILE...]\n");
}

} // namespace

int RunConvert(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString scenario, dest, overwrite = QStringLiteral("ask"), list;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--scenario")) ok = value(scenario);
        else if (a == QLatin1String("--to")) ok = value(dest);
        else if (a == QLatin1String("--overwrite")) ok = value(overwrite);
        else if (a == QLatin1String("--list")) ok = value(list);
        else if (a == QLatin1String("--")) files << args.mid(i + 1), i = static_cast<int>(args.size());
        else if (a.startsWith(QLatin1String("--"))) ok = false;
        else files << a;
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

    CheckScens();
    if (!ScenExists(scenario)) {
        err << "No converting scenario named '" << scenario << "'. See: reelbatch-cli scenarios\n";
        return 2;
    }
    ScenarioModel model;
    QString parseMessage;
    if (!SelectScen(model, scenario, &parseMessage)) {
        err << "The scenario '" << scenario << "' cannot be read:\n" << QString(parseMessage).replace("\r\n", "\n") << "\n";
        return 1;
    }

    ListItems items;
    if (!list.isEmpty()) {
        const QString path = ResolveListPath(list);
        if (!FileExists(path)) {
            err << "No items list at " << path << "\n";
            return 2;
        }
        const ItemsListContent c = ReadItemsListFile(path);
        if (!c.readable()) {
            err << "The list " << path << " cannot be read: " << c.error << "\n";
            return 1;
        }
        items.rows = c.items;
        if (c.dropped > 0) err << c.dropped << " items whose files are gone were left out.\n";
    } else {
        for (const QString& f : files) {
            ItemRecord r = ItemRecord::NewItem();
            r.Source = QFileInfo(f).absoluteFilePath();
            r.ItemName = getLegaName(GetFileName(r.Source));
            r.TagTitle = g_Options.IDvTags.sTitle;
            r.TagAuth = g_Options.IDvTags.sAuthor;
            r.TagComment = g_Options.IDvTags.sComment;
            items.rows.push_back(r);
        }
    }
    if (items.rows.empty()) {
        err << "Nothing to convert.\n";
        return 1;
    }
    if (dest.isEmpty()) dest = ReadPathHistory().value(0, DataDir());
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    cVideo video;
    cVideoPort port(video);
    BatchRun run(port, items);
    port.attach(run);

    const bool tty = ::isatty(STDOUT_FILENO);
    const int n = items.ItemCount();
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
        out << "\r\033[K[" << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('.')) << "] "
            << pct << "% " << current.left(40) << "  left " << batchLeft();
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

    // Ctrl-C: the first aborts the run, which still ends through its done event.
    bool interrupted = false;
    if (::pipe(g_sigPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_sigPipe[0], QSocketNotifier::Read, &run);
        QObject::connect(notifier, &QSocketNotifier::activated, [&] {
            char c;
            [[maybe_unused]] const auto r = ::read(g_sigPipe[0], &c, 1);
            interrupted = true;
            if (tty) out << "\r\033[K";
            out << "Interrupted: stopping (Ctrl-C again to quit at once)\n";
            out.flush();
            run.AbortNow();
        });
        std::signal(SIGINT, onSigint);
        std::signal(SIGTERM, onSigint);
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
        err << "No conversion: the destination folder " << dest << " is not there.\n";
        return 1;
    }
    if (run.isRunning()) loop.exec();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (tty) out << "\r\033[K";

    int converted = 0;
    for (const ItemRecord& r : items.rows)
        if (r.Progress == QLatin1String("Done.")) ++converted;
    out << converted << " of " << n << " converted into " << dest << "\n";
    out.flush();
    if (interrupted) return 130;
    if (aborted || BatchRun::RunErrorFlag()) return 1;
    return 0;
}

} // namespace rb::cli
