/*
 * Runs the command-line join. It parses the options and reads the destination and bridge
 * scenarios. It builds an items list from an items list file or from the files named, then hands
 * that list to a JoinRun, which DriveRun drives while showing a progress bar. The stage the run
 * reports through the settings' onStage callback is kept in one local variable, which both the
 * bar's percent and its stage-name callbacks read. After the run, its work files are removed, each
 * failed item is named on err, and the exit status comes from the run's counts and from whether a
 * signal stopped it.
 */
#include "JoinCommand.h"

#include "CliPrompt.h"
#include "CommandOptions.h"
#include "ListCommands.h"
#include "RunDriver.h"
#include "core/convert/ConverterPlan.h"
#include "core/convert/OutputNaming.h"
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

#include <QFileInfo>

namespace rb::cli {

namespace {

// The short usage, printed alone on a usage error and at the head of the full help.
QString usageText() {
    return QStringLiteral(
        "Usage: reelbatch-cli join --scenario NAME [--bridge NAME] --to DIR [--name PATTERN] [--as-one]\n"
        "                          [--overwrite ask|yes|no] [--jobs N|auto] [--list LIST | FILE...]\n");
}

} // namespace

// The full help is the usage, then the description and options, with the shared --jobs text placed
// between the option lines.
QString JoinHelp() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Joins the files, or every item of an items list, into one file, as the joiner window\n"
               "does: each item is checked and named in a bridge file in a folder of the run's own in\n"
               "DIR/tmp/, those files are appended into one, and the items it names are decoded in\n"
               "turn and encoded once with the scenario into DIR. Parts of one recording (an MPEG\n"
               "program or transport stream cut into pieces, their times running on) are read as one.\n"
               "The run's folder is removed at the end, also after a failure or Ctrl-C (one left by a\n"
               "killed run goes when the next join starts); other files in DIR/tmp/ stay.\n"
               "\n"
               "  --scenario NAME    the destination format's converting scenario\n"
               "  --bridge NAME      the bridging scenario (default: \"Joining Bridge\"; its settings\n"
               "                     are not used, as nothing is converted into a bridge)\n"
               "  --as-one           the files are parts of one recording: read them as one, their\n"
               "                     bytes one after the other, also where their times start again\n"
               "  --to DIR           the destination folder; it is made when missing\n"
               "  --name PATTERN     the joined file's name (default: "
               "\"Joined_File-[date]-[time].[dest_extension]\";\n"
               "                     also [time], [source_extension])\n"
               "  --overwrite ask    ask before replacing a file (on a terminal; otherwise skip it)\n"
               "  --overwrite yes    replace existing files\n"
               "  --overwrite no     never replace a file\n") +
           JobsHelp() +
           QStringLiteral(
               "                     (the bridges are made one after the other all the same)\n"
               "  --list LIST        join an items list, by name or as a path to its file\n"
               "  --                 everything after it is a file\n"
               "  --help             show this help\n"
               "\n"
               "Exit status: 0 when the joined file was made of every item, 1 when it was not (an item\n"
               "failed, each such item named with \"Not joined:\"; a file at its name was not replaced;\n"
               "another failure, or the run was cancelled), 2 on a usage error, 128 + the signal's\n"
               "number when stopped by Ctrl-C (130), a hang-up (129) or a termination request (143).\n");
}

// Returns 0 only when the joined file was made from every item, 1 on a failure after parsing, 2 on
// a usage error or a missing list file, and a signal-based status when interrupted.
int RunJoin(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandOptions options;
    options.addHelp();
    options.addScenario();
    options.addValue(QStringLiteral("bridge"), QStringLiteral("NAME"));
    options.addTo();
    options.addValue(QStringLiteral("name"), QStringLiteral("PATTERN"));
    options.addOverwriteMode();
    options.addValue(QStringLiteral("list"), QStringLiteral("LIST"));
    options.addFlag(QStringLiteral("as-one"));
    options.addJobs();
    // A status from parsing ends the command with that status; no status means the options were
    // read.
    if (const std::optional<int> status =
            options.parseOrExit(args, QStringLiteral("join"), usageText(), JoinHelp, out, err))
        return *status;
    // Without --bridge the bridge scenario is "Joining Bridge"; without --name the joined file's
    // name comes from kDefaultJoinedFileName.
    const QString scenario = options.value(QStringLiteral("scenario")),
                  bridge = options.value(QStringLiteral("bridge"), QStringLiteral("Joining Bridge")),
                  pattern = options.value(QStringLiteral("name"), kDefaultJoinedFileName),
                  overwrite = options.overwriteMode(), list = options.value(QStringLiteral("list"));
    QString dest = options.value(QStringLiteral("to"));
    const QStringList files = options.files();
    // Exactly one source is allowed: the equality holds both when a list and files are given
    // together and when neither is given. An explicitly empty --name is refused as well.
    if (scenario.isEmpty() || dest.isEmpty() || pattern.isEmpty() || !options.overwriteModeValid() ||
        (list.isEmpty() == files.isEmpty())) {
        err << usageText();
        return 2;
    }

    CheckScens();
    ScenarioModel destModel, bridgeModel;
    // A nonzero code from reading either scenario becomes the exit status unchanged.
    if (const int code = ReadScenarioByName(scenario, destModel, err)) return code;
    if (const int code = ReadScenarioByName(bridge, bridgeModel, err)) return code;

    auto items = std::make_shared<ItemsList>();
    QString listName = list;
    if (!list.isEmpty()) {
        const QString path = ResolveListPath(list);
        if (!FileExists(path)) {
            err << "No items list at " << path << "\n";
            return 2;
        }
        items->setPath(path);
        // A list that loads as missing is not an error here; it goes on with no items and so stops
        // at the count check below.
        const ReadResult<ListLoad> c = items->Load();
        if (!c.ok() && !c.missing()) {
            err << "The list " << path << " cannot be read: " << c.error() << "\n";
            return 1;
        }
        // The list's file name without its final extension names the run; for example,
        // /x/Trips.flst gives Trips.
        listName = QFileInfo(path).completeBaseName();
    } else {
        for (const QString& f : files) {
            // One name that is not valid UTF-8 ends the whole command before the run is set up.
            if (!IsValidUtf8Name(f)) {
                err << "Cannot join: " << f << "\n" << kNotUtf8Name << "\n";
                return 1;
            }
            const QFileInfo fi(f);
            // Each file goes in with its absolute path, its size and empty probe texts.
            items->append(MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeTexts{}));
        }
        listName = QStringLiteral("command line");
    }
    // A join needs at least two items, so a single file or an empty list ends with status 1.
    if (items->count() < 2) {
        err << "Nothing to join: add more than one file.\n";
        return 1;
    }
    // The destination is made absolute and given a trailing slash, so that names can be appended
    // to it directly.
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    cVideo video;
    cVideoPort port(video);
    ListRunItems runItems(items);
    JoinRun run(port, runItems);
    // The port is given the run only after the run exists, because the run itself is built on the
    // port.
    port.attach(run);
    // Without --jobs the run keeps its own count of items handled at once.
    if (const std::optional<int> jobs = options.jobs()) run.setItemsAtOnce(*jobs);

    // stage stays 0 until the run first reports one, and is then set by onStage. The stageNames
    // entry for 0 is empty.
    int stage = 0;
    const QStringList stageNames = {QString(), QStringLiteral("Bridging"), QStringLiteral("Joining"),
                                    QStringLiteral("Converting")};
    RunBar bar;
    // The whole join counts three parts: bridging, joining and converting each take a third.
    bar.percent = [&](int value, int maximum) {
        // Example: in stage 2 at value 30 of maximum 60, inStage is 0.5, giving (1 + 0.5) * 100 /
        // 3 = 50. Stage 0 counts as stage 1, and a zero maximum counts as 1, so nothing is divided
        // by zero.
        const double inStage = double(value) / qMax(1, maximum);
        return RoundHalfEven(((qMax(1, stage) - 1) + inStage) * 100.0 / 3.0);
    };
    // value() returns an empty name for stage 0 or for any index outside the list.
    bar.stageName = [&] { return stageNames.value(stage); };

    JoinSettings settings;
    settings.destFolder = dest;
    settings.namePattern = pattern;
    settings.listName = listName;
    // Each scenario is read into its own RunSettings, and only its control and format item are
    // passed on to the join.
    RunSettings b, d;
    ReadScenarioInto(b, bridgeModel);
    ReadScenarioInto(d, destModel);
    settings.bridge = b.control;
    settings.bridgeFormatItem = b.formatItem;
    settings.destination = d.control;
    settings.destFormatItem = d.formatItem;
    settings.asOne = options.isSet(QStringLiteral("as-one"));
    // stage is captured by reference, so the bar's callbacks see each stage as soon as the run
    // reports it.
    settings.onStage = [&](JoinStage s) { stage = int(s); };
    const DrivenRun r = DriveRun(
        run, [&] { return run.Start(settings); }, overwrite, QStringLiteral("Joining"), out, err, bar);
    if (!r.started) {
        // Why was told already: the folder is not there, or its tmp/ cannot be made.
        err << "No join: the destination folder " << dest << " cannot be used.\n";
        return 1;
    }
    // The run's working files go with it, whatever its end; the user's files in DIR/tmp/ stay.
    run.RemoveWorkFiles();

    // Bridges are always the run's own, so a skipped conversion is the joined file's: not made.
    const bool made = !r.aborted && run.end() == run::RunEnd::Completed && run.convertedCount() > 0 &&
                      run.failedCount() == 0 && run.skippedCount() == 0 && !run.hadError();
    // Each failed row is named by its source column from the list's run view.
    for (const int row : run.failedRows())
        err << "Not joined: " << runItems.Cell(row, QStringLiteral("COL_SOURCE")) << "\n";
    // err is flushed before the summary is written, so the "Not joined:" lines come out ahead of
    // it.
    err.flush();
    if (made)
        out << "Joined " << items->count() << " items into " << dest << "\n";
    else
        out << "The items were not joined (" << run.failedCount() << " failed, " << run.skippedCount()
            << " skipped)\n";
    out.flush();
    // An interrupted run returns its signal status even when the joined file was made.
    if (r.interrupted) return ExitStatus(r);
    return made ? 0 : 1;
}

} // namespace rb::cli
