/*
 * Runs the convert command. It declares and reads the options, then requires a scenario, a valid
 * overwrite mode, and exactly one of a list or files. Items come either from loading a list,
 * leaving out those whose source is gone, or from the named files with the range and tag options
 * applied. A BatchRun over a cVideoPort is then driven to its end, the counts are printed, and the
 * exit status folds in failed items, unusable files and a stopping signal.
 */
#include "ConvertCommand.h"

#include "CommandOptions.h"
#include "ItemEditOptions.h"
#include "ListCommands.h"
#include "RunDriver.h"
#include "core/convert/BatchRun.h"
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

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace rb::cli {

namespace {

QString usageText() {
    return QStringLiteral(
        "Usage: reelbatch-cli convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] "
        "[--jobs N|auto] [--list LIST | [--start HH:MM:SS --until HH:MM:SS | --size-mb N] [--title T] "
        "[--author A] [--comment C] FILE...]\n");
}

} // namespace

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
               "Exit status: 0 when every item converted or was skipped, 1 when any failed (each is\n"
               "named on a \"Failed:\" or \"Cannot convert:\" line; a list's item whose file is gone\n"
               "counts as failed) or the run was cancelled, 2 on a usage error, 128 + the signal's\n"
               "number when stopped by Ctrl-C (130), a hang-up (129) or a termination request (143).\n"
               "A second signal ends the program at once.\n");
}

int RunConvert(const QStringList& args, QTextStream& out, QTextStream& err) {
    // The default DoubleDash::EndsOptions makes every argument after "--" a file, as the help
    // says.
    CommandOptions options;
    options.addHelp();
    options.addScenario();
    options.addTo();
    options.addOverwriteMode();
    options.addValue(QStringLiteral("list"), QStringLiteral("LIST"));
    options.addJobs();
    ItemEditOptions::AddTo(options);
    // A status comes back only for help (0) or a fault (2); when the line was read, the command
    // goes on.
    if (const std::optional<int> status =
            options.parseOrExit(args, QStringLiteral("convert"), usageText(), ConvertHelp, out, err))
        return *status;
    const QString scenario = options.value(QStringLiteral("scenario")),
                  list = options.value(QStringLiteral("list")), overwrite = options.overwriteMode();
    QString dest = options.value(QStringLiteral("to"));
    const QStringList files = options.files();
    ItemEditOptions edit;
    edit.read(options);
    // Comparing the two emptinesses refuses both a list and files as well as neither. --overwrite
    // has no check of its own, so its value is tested only here.
    if (scenario.isEmpty() || !options.overwriteModeValid() || (list.isEmpty() == files.isEmpty())) {
        err << usageText();
        return 2;
    }
    // The range and tag options are for given files only, so they are refused together with
    // --list.
    if (edit.any() && !list.isEmpty()) {
        err << "The items of a list keep their own range and tags; change them with: reelbatch-cli list "
               "set\n";
        return 2;
    }
    // check() runs before any item is made, so a bad option ends with 2 and touches nothing.
    if (const QString bad = edit.check(); !bad.isEmpty()) {
        err << bad << "\n";
        return 2;
    }

    CheckScens();
    ScenarioModel model;
    // A nonzero code from reading the scenario becomes the exit status as it is.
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
        // Items whose files are gone are left out of the run, as the window leaves them out,
        // and count as failed: they are named, and the exit status says so.
        auto gone = std::make_shared<QStringList>();
        // The filter is called for each item's source; returning false leaves the item out. The
        // shared list records each missing source once, even when several items use it.
        const ReadResult<ListLoad> c = items->Load([gone](const QString& source) {
            const bool there = SourceFileExists(source);
            if (!there && !gone->contains(source)) gone->append(source);
            return there;
        });
        // Any load failure other than c.missing() ends the command with 1.
        if (!c.ok() && !c.missing()) {
            err << "The list " << path << " cannot be read: " << c.error() << "\n";
            return 1;
        }
        for (const QString& source : std::as_const(*gone))
            err << "Cannot convert: " << source << "\nThe file is gone; the item is left out.\n";
        // Left-out items count as failed in the summary and force exit status 1.
        unusable = int(gone->size());
    } else {
        for (const QString& f : files) {
            // A bad name is counted and skipped, and the remaining files are still converted.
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
    // Reached when every file had a bad name or the list held no usable item; the exit status is
    // 1.
    if (items->isEmpty()) {
        err << "Nothing to convert.\n";
        return 1;
    }
    // With no --to, the first path of the history is used; an unreadable or empty history falls
    // back to DataDir().
    if (dest.isEmpty()) dest = ReadPathHistory().valueOr({}).value(0, DataDir());
    // A relative folder is made absolute against the working folder, and a slash is added so it
    // can be joined directly to file names.
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    cVideo video;
    cVideoPort port(video);
    ListRunItems runItems(items);
    BatchRun run(port, runItems);
    // The port and the run refer to each other, so the run is handed to the port only after the
    // run has been built from it.
    port.attach(run);
    // Leaving out --jobs keeps the run's own setting; "auto" gives 0.
    if (const std::optional<int> jobs = options.jobs()) run.setItemsAtOnce(*jobs);

    const int n = items->count();
    RunSettings settings;
    settings.destFolder = dest;
    ReadScenarioInto(settings, model);
    const DrivenRun r = DriveRun(
        run, [&] { return run.Start(settings); }, overwrite, QStringLiteral("Converting"), out, err);
    if (!r.started) {
        err << "No conversion: the destination folder " << dest << " is not there.\n";
        return 1;
    }

    // The total adds back files that never reached the run. For example, three files with one bad
    // name give n = 2, so the line reads "of 3" with at least one failed.
    const int failed = run.failedCount() + unusable;
    out << run.convertedCount() << " of " << n + unusable << " converted into " << dest << " (" << failed
        << " failed, " << run.skippedCount() << " skipped)\n";
    out.flush();
    TellFailures(run, err);
    // A signal outranks everything else: Ctrl-C (signal 2) gives 130. Next comes 1 for unusable
    // files, and only then the run's own status.
    if (r.interrupted) return 128 + r.signal;
    if (unusable > 0) return 1;
    return ExitStatus(r);
}

} // namespace rb::cli
