/*
 * Implements the split command. It parses the options and insists on exactly one of --parts and
 * --seconds, and on a source given either as one file or as --list with --row. It then reads the
 * named converting scenario and puts the source into an ItemsList: one item for a file, or the
 * loaded list for --list. ListRunItems over that list yields the SplitSource of the chosen row. A
 * SplitRun joined to a cVideo through a cVideoPort is started with the split settings and driven
 * by DriveRun; the command ends with a summary, the failed parts by output name, and ExitStatus.
 */
#include "SplitCommand.h"

#include "CommandOptions.h"
#include "ListCommands.h"
#include "RunDriver.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ListRunItems.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppPaths.h"
#include "core/settings/PathHistory.h"
#include "core/split/SplitRun.h"
#include "core/text/TextHelpers.h"

#include <QDir>
#include <QFileInfo>

namespace rb::cli {

namespace {
// The one usage line, shared by the help text and by every usage error below.
QString usageText() {
    return QStringLiteral("Usage: reelbatch-cli split (--parts N | --seconds S) --scenario NAME [--to DIR] "
                          "[--overwrite ask|yes|no] [--jobs N|auto] (FILE | --list LIST --row N)\n");
}
} // namespace

QString SplitHelp() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Cuts one file into consecutive parts and converts every part with a converting\n"
               "scenario into the destination folder as 1.AVI, 2.AVI, ... (the format's short\n"
               "name), as the splitter window does.\n"
               "\n"
               "  --parts N          make N parts of (nearly) equal length\n"
               "  --seconds S        make parts of S seconds; the last one takes what is left\n"
               "  --scenario NAME    the converting scenario (see: reelbatch-cli scenarios)\n"
               "  --to DIR           the destination folder (default: the last one used); it is\n"
               "                     made when missing\n"
               "  --overwrite ask    ask before replacing a part (on a terminal; otherwise skip it)\n"
               "  --overwrite yes    replace existing parts\n"
               "  --overwrite no     never replace a file\n") +
           JobsHelp() +
           QStringLiteral(
               "  --list LIST --row N  split the file of row N (from 1) of an items list, with the\n"
               "                     row's tags\n"
               "  --                 the file follows, also a name that begins with \"-\"\n"
               "  --help             show this help\n"
               "\n"
               "With a scenario that copies the picture as it is (\"Same Video Codec\"), each part\n"
               "begins at the key frame at or before its start second.\n"
               "\n"
               "Exit status: 0 when every part was made (or skipped), 1 when any failed (each is\n"
               "named on a \"Failed:\" line), the file cannot be read, the number does not fit the\n"
               "file, or the run was cancelled, 2 on a usage error, 128 + the signal's number when\n"
               "stopped by Ctrl-C (130), a hang-up (129) or a termination request (143). A second\n"
               "signal ends the program at once.\n");
}

int RunSplit(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandOptions options;
    options.addHelp();
    options.addScenario();
    options.addTo();
    options.addOverwriteMode();
    options.addValue(QStringLiteral("list"), QStringLiteral("LIST"));
    options.addValue(QStringLiteral("row"), QStringLiteral("N"));
    options.addJobs();
    options.addValue(QStringLiteral("parts"), QStringLiteral("N"));
    options.addValue(QStringLiteral("seconds"), QStringLiteral("S"));
    // When parseOrExit hands back a status, the command ends with it; an empty optional lets it go
    // on.
    if (const std::optional<int> status =
            options.parseOrExit(args, QStringLiteral("split"), usageText(), SplitHelp, out, err))
        return *status;
    const QString scenario = options.value(QStringLiteral("scenario")), overwrite = options.overwriteMode(),
                  list = options.value(QStringLiteral("list")),
                  rowText = options.value(QStringLiteral("row"));
    QString dest = options.value(QStringLiteral("to"));
    const QStringList files = options.files();
    const bool haveParts = options.isSet(QStringLiteral("parts")),
               haveSeconds = options.isSet(QStringLiteral("seconds"));
    const bool fromList = !list.isEmpty();
    // Usage error (2) unless all of these hold: a scenario is given, the overwrite mode is valid,
    // and exactly one of --parts or --seconds is set (haveParts == haveSeconds catches both and
    // neither). Also, with --list there must be no file and a row; without --list there must be
    // exactly one file and no row. For example, two files give 2.
    if (scenario.isEmpty() || !options.overwriteModeValid() || haveParts == haveSeconds ||
        (fromList ? (!files.isEmpty() || rowText.isEmpty()) : (files.size() != 1 || !rowText.isEmpty()))) {
        err << usageText();
        return 2;
    }

    CheckScens();
    ScenarioModel model;
    // A nonzero code ends the command: 2 for an unknown scenario, 1 for one that cannot be read.
    if (const int code = ReadScenarioByName(scenario, model, err)) return code;

    // The list is shared because ListRunItems keeps it too. With a plain file it holds one item,
    // and row stays 1.
    auto items = std::make_shared<ItemsList>();
    int row = 1;
    if (fromList) {
        const QString path = ResolveListPath(list);
        if (!FileExists(path)) {
            err << "No items list at " << path << "\n";
            return 2;
        }
        items->setPath(path);
        const ReadResult<ListLoad> c = items->Load();
        // A result that is only "missing" is not taken as a read error; any other failure exits
        // with 1.
        if (!c.ok() && !c.missing()) {
            err << "The list " << path << " cannot be read: " << c.error() << "\n";
            return 1;
        }
        bool ok = false;
        // Rows count from 1: a list of 5 items takes 1 to 5, while "0", "6" or "x" exits with 2
        // and names the item count.
        row = rowText.toInt(&ok);
        if (!ok || row < 1 || row > items->count()) {
            err << "The list " << path << " has no row " << rowText << " (it holds " << items->count()
                << " items).\n";
            return 2;
        }
    } else {
        const QString f = files.first();
        // A name that is not valid UTF-8 is refused with 1 before the file is looked at.
        if (!IsValidUtf8Name(f)) {
            err << "Cannot split: " << f << "\n" << kNotUtf8Name << "\n";
            return 1;
        }
        const QFileInfo fi(f);
        // The item is built from the absolute path and the size, with empty probe texts.
        items->append(MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeTexts{}));
    }
    // Without --to, the first path of the history is used. When the history is empty or cannot be
    // read, DataDir() is used instead.
    if (dest.isEmpty()) dest = ReadPathHistory().valueOr({}).value(0, DataDir());
    // Made absolute and given a trailing slash, so destFolder always ends in "/".
    dest = WithTrailingSlash(QFileInfo(dest).absoluteFilePath());

    ListRunItems runItems(items);
    // The run's items are fixed before the chosen row is read into the split source.
    runItems.BeginRun();
    const SplitSource source = SplitSourceOf(runItems, row);

    cVideo video;
    cVideoPort port(video);
    // The run gets the port at construction, and the port is attached to the run, so both are
    // joined before Start.
    SplitRun run(port);
    port.attach(run);
    // The items-at-once count is set only when --jobs was given.
    if (const std::optional<int> jobs = options.jobs()) run.setItemsAtOnce(*jobs);

    SplitSettings settings;
    settings.destFolder = dest;
    settings.mode = haveParts ? SplitMode::ByParts : SplitMode::BySeconds;
    // The count is handed over as the option's text, unchecked here.
    settings.number = options.value(haveParts ? QStringLiteral("parts") : QStringLiteral("seconds"));
    // The scenario read above fills the rest of the settings.
    ReadScenarioInto(settings, model);

    const DrivenRun r = DriveRun(
        run, [&] { return run.Start(settings, source); }, overwrite, QStringLiteral("Splitting"), out, err);
    // Any false from Start is told as a missing destination folder, with status 1.
    if (!r.started) {
        err << "No split: the destination folder " << dest << " is not there.\n";
        return 1;
    }
    const int failed = run.failedCount();
    out << run.convertedCount() << " parts of " << GetFileName(source.path) << " made in " << dest << " ("
        << failed << " failed, " << run.skippedCount() << " skipped)\n";
    out.flush();
    // Failures are named by the part they were to make, since every item shares one source.
    TellFailures(run, err, true);
    return ExitStatus(r);
}

} // namespace rb::cli
