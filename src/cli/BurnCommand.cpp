/*
 * Runs the burn command: it reads the options, builds an items list from a list file or from
 * probed files, picks the temporary folder and hands the items to a BurnRun, which converts each
 * one into a track and then burns the tracks or writes an image. The BurnRun is built over a
 * cVideoPort, the items and the cAudioBurner, and the port is attached to it afterwards.
 * BurnSettings carries the drive, speed and image path, plus two callbacks that answer the run's
 * questions from the options or a terminal prompt. DriveRun starts and follows the run; its
 * outcome becomes a report and an exit status.
 */
#include "BurnCommand.h"

#include "CliPrompt.h"
#include "CommandOptions.h"
#include "ListCommands.h"
#include "RunDriver.h"
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/OutputNaming.h"
#include "core/convert/cVideo.h"
#include "core/convert/cVideoPort.h"
#include "core/files/FileHelpers.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ListRunItems.h"
#include "core/settings/AppPaths.h"
#include "core/settings/PathHistory.h"
#include "core/text/TextHelpers.h"

#include <QFileInfo>

namespace rb::cli {

namespace {
QString usageText() {
    return QStringLiteral("Usage: reelbatch-cli burn --list-drives\n"
                          "       reelbatch-cli burn [--drive N|image] [--speed KBS] [--image OUT.cue] "
                          "[--overwrite ask|yes|no] [--yes] [--jobs N|auto] (--list LIST | FILE...)\n");
}
} // namespace

QString BurnHelp() {
    return usageText() +
           QStringLiteral(
               "\n"
               "Makes an audio CD of the sound of the files, or of every item of an items list, as\n"
               "the audio CD burner window does: each is converted into a 44.1 kHz stereo WAV track\n"
               "in a temporary folder (tmpcd/), and the tracks are burnt in order, Track-At-Once.\n"
               "\n"
               "  --list-drives      number the drives: the CD writers found, then the image drive\n"
               "  --drive N          the drive to burn with (default: the first)\n"
               "  --drive image      write a BIN/CUE image instead of a disc\n"
               "  --image OUT.cue    where the image drive writes its cue sheet (\".cue\" is added\n"
               "                     when the name does not end so), the .bin beside it; default:\n"
               "                     AudioCD-[date]-[time].cue in the folder that holds the\n"
               "                     temporary folder\n"
               "  --speed KBS        the write speed in KB/s (1411 is 8x); default: the fastest\n"
               "  --overwrite ask    ask before the image replaces a file at its .cue or .bin\n"
               "                     name (on a terminal; otherwise nothing is burnt)\n"
               "  --overwrite yes    let the image replace such files\n"
               "  --overwrite no     never replace a file\n"
               "                     The image never replaces one of the files it is made of.\n"
               "  --yes              burn even when the items hold more than the disc takes (more\n"
               "                     than 99 items, or more sound than its room); otherwise that\n"
               "                     is asked on a terminal, and nothing is burnt without one\n") +
           JobsHelp() +
           QStringLiteral(
               "  --list LIST        burn the items of an items list, with their ranges and tags\n"
               "  --                 everything after it is a file, also names that begin with \"-\"\n"
               "  --help             show this help\n"
               "\n"
               "The temporary folder is beside the image (--image), else in the last destination\n"
               "folder used. Each run makes its track files in a folder of its own in it and\n"
               "removes them at the end, also after a failure or Ctrl-C.\n"
               "\n"
               "Exit status: 0 when the disc or image was made of every item, 1 when it was not or\n"
               "an item was left out of it (each one left out is named; the others are burnt), 2 on\n"
               "a usage error, 128 + the signal's number when stopped by Ctrl-C (130), a hang-up\n"
               "(129) or a termination request (143). Ctrl-C stops while converting; a disc being\n"
               "burnt cannot be stopped.\n");
}

// Every check that ends with 2 comes before anything is probed or converted; the failures after
// that end with 1.
int RunBurn(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandOptions options;
    options.addHelp();
    options.addValue(QStringLiteral("drive"), QStringLiteral("N|image"));
    options.addValue(QStringLiteral("speed"), QStringLiteral("KBS"));
    options.addValue(QStringLiteral("image"), QStringLiteral("OUT.cue"));
    options.addValue(QStringLiteral("list"), QStringLiteral("LIST"));
    options.addOverwriteMode();
    options.addJobs();
    options.addFlag(QStringLiteral("list-drives"));
    options.addYes();
    // A status here means the parse ended the command by itself, and it is returned unchanged;
    // otherwise the options below are read.
    if (const std::optional<int> status =
            options.parseOrExit(args, QStringLiteral("burn"), usageText(), BurnHelp, out, err))
        return *status;
    const QString driveText = options.value(QStringLiteral("drive")),
                  speedText = options.value(QStringLiteral("speed")),
                  list = options.value(QStringLiteral("list")), overwrite = options.overwriteMode();
    QString image = options.value(QStringLiteral("image"));
    const QStringList files = options.files();
    const bool listDrives = options.isSet(QStringLiteral("list-drives")),
               yes = options.isSet(QStringLiteral("yes"));

    cAudioBurner burner;
    // Listing the drives takes no files and no list; with either one it is a usage fault. The
    // drives are numbered from 1, the way --drive counts them.
    if (listDrives) {
        if (!files.isEmpty() || !list.isEmpty()) {
            err << usageText();
            return 2;
        }
        for (int d = 1; d <= burner.DriveCount(); ++d)
            out << d << ": " << burner.DriveName(d) << "\n";
        out.flush();
        return 0;
    }

    // Drive 1 is the default. "image" becomes the burner's image drive number, so from here on
    // this function tells a disc from an image only by comparing with ImageDrive().
    int drive = 1;
    if (driveText == QLatin1String("image")) {
        drive = burner.ImageDrive();
    } else if (!driveText.isEmpty()) {
        bool ok = false;
        drive = driveText.toInt(&ok);
        // A number outside 1 to DriveCount is a usage fault. So is text that toInt cannot read as
        // a whole, such as "2x".
        if (!ok || drive < 1 || drive > burner.DriveCount()) {
            err << "There is no drive " << driveText << " (see: reelbatch-cli burn --list-drives).\n";
            return 2;
        }
    }
    // Without --speed the burner's kFastest is passed on. A given speed must read as a whole
    // number of at least 1, so "0" and "8x" are refused.
    int speed = cAudioBurner::kFastest;
    if (!speedText.isEmpty()) {
        bool ok = false;
        speed = speedText.toInt(&ok);
        if (!ok || speed < 1) {
            err << "The speed must be a number of KB/s: " << speedText << "\n";
            return 2;
        }
    }
    // Three usage faults: an overwrite mode that is not valid; both or neither of --list and
    // files, since the two isEmpty() tests then agree; and --image with any drive but the image
    // drive.
    if (!options.overwriteModeValid() || list.isEmpty() == files.isEmpty() ||
        (!image.isEmpty() && drive != burner.ImageDrive())) {
        err << usageText();
        return 2;
    }

    auto items = std::make_shared<ItemsList>();
    if (!list.isEmpty()) {
        // A list name or path is resolved first. A path with no file there is a usage fault (2),
        // while a file that cannot be read ends with 1.
        const QString path = ResolveListPath(list);
        if (!FileExists(path)) {
            err << "No items list at " << path << "\n";
            return 2;
        }
        items->setPath(path);
        const ReadResult<ListLoad> c = items->Load();
        // A missing result is let through; an empty list is then caught by the count check below.
        if (!c.ok() && !c.missing()) {
            err << "The list " << path << " cannot be read: " << c.error() << "\n";
            return 1;
        }
    } else {
        for (const QString& f : files) {
            if (!IsValidUtf8Name(f)) {
                err << "Cannot burn: " << f << "\n" << kNotUtf8Name << "\n";
                return 1;
            }
            // Probed as the window's list probes an added file: its length tells whether the
            // items fit on the disc before anything is converted.
            const QFileInfo fi(f);
            items->append(
                MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeForList(fi.absoluteFilePath())));
        }
    }
    if (items->count() == 0) {
        err << "Nothing to burn.\n";
        return 1;
    }

    // The temporary folder sits where the image goes, or in the last destination folder.
    QString home;
    // The image path is made absolute, and its folder becomes home. Otherwise home is the first
    // entry of the path history; when the history cannot be read or is empty, value(0, DataDir())
    // gives the data folder.
    if (!image.isEmpty()) {
        const QFileInfo fi(image);
        image = fi.absoluteFilePath();
        home = fi.absolutePath();
    } else {
        home = QFileInfo(ReadPathHistory().valueOr({}).value(0, DataDir())).absoluteFilePath();
    }
    // Home gets its trailing slash before it is checked and handed on. A missing folder ends with
    // 1 before anything is converted.
    home = WithTrailingSlash(home);
    if (!FolderExists(home)) {
        err << "The folder " << home << " is not there.\n";
        return 1;
    }
    burner.setImageFolder(home);

    // The order matters: the BurnRun needs the port, the items and the burner to exist first, and
    // the port can only be attached to the run once the run exists.
    cVideo video;
    cVideoPort port(video);
    ListRunItems runItems(items);
    BurnRun run(port, runItems, burner);
    port.attach(run);
    if (const std::optional<int> jobs = options.jobs()) run.setItemsAtOnce(*jobs);

    BurnSettings settings;
    settings.tempFolder = BurnTempFolder(home);
    settings.drive = drive;
    settings.speed = speed;
    settings.imagePath = image;
    // With --yes the answer is yes and nothing is printed. Off a terminal, the question is printed
    // without its last part: lastIndexOf finds the last blank line and left() keeps what comes
    // before it. When there is no blank line, lastIndexOf gives -1 and left(-1) keeps the whole
    // question.
    settings.goOnWhenTooMuch = [&](const QString& question) {
        if (yes) return true;
        if (CliPrompt::interactive())
            return CliPrompt().ask(question, QString(), PromptButtons::YesNo) == PromptAnswer::Yes;
        const int last = question.lastIndexOf(QStringLiteral("\r\n\r\n"));
        err << QString(question.left(last)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            << "\nNothing was converted; --yes burns anyway.\n";
        err.flush();
        return false;
    };
    // Only --overwrite yes replaces a file without asking, and ask prompts only on a terminal.
    // Both no and ask without a terminal print the path and answer No.
    settings.replaceImage = [&](const QString& path) {
        if (overwrite == QLatin1String("yes")) return PromptAnswer::Yes;
        if (overwrite == QLatin1String("ask") && CliPrompt::interactive())
            return CliPrompt().ask(OverwriteQuestion(path), QString(), PromptButtons::YesNo);
        err << "Exists, not replaced: " << path << "\n";
        err.flush();
        return PromptAnswer::No;
    };
    int stage = 1;
    RunBar bar;
    // Converting and burning each take half of the bar.
    bar.percent = [&](int value, int maximum) {
        // For example, stage 1 at 3 of 4 gives 0.75 × 50 = 37.5, which rounds half to even to 38;
        // stage 2 at 1 of 2 gives 1.5 × 50 = 75. qMax keeps a maximum of 0 from dividing by zero.
        return RoundHalfEven(((stage - 1) + double(value) / qMax(1, maximum)) * 50.0);
    };
    bar.stageName = [&] { return stage == 1 ? QStringLiteral("Converting") : QStringLiteral("Burning"); };
    // Only this exact label moves the bar into its second half, and nothing moves it back.
    QObject::connect(&run, &run::RunMachine::totalLabel, &run, [&](const QString& t) {
        if (t == QLatin1String("Burning... please wait.")) stage = 2;
    });

    const DrivenRun r = DriveRun(
        run, [&] { return run.Start(settings); }, overwrite, QStringLiteral("Burning an audio CD"), out, err,
        bar);
    // The track files go with the run; the user's files in the temporary folder stay.
    run.RemoveTrackFiles();
    if (!r.started) {
        // Start said why, or the question was answered No.
        out << "Nothing was burnt.\n";
        out.flush();
        // A run that was interrupted before it started still ends with the signal's status; any
        // other run that did not start ends with 1.
        return r.interrupted ? ExitStatus(r) : 1;
    }
    // Made needs all three: no abort, a completed end, and burning begun. A run that ended
    // Completed without burning counts as not made.
    const bool made = !r.aborted && run.end() == run::RunEnd::Completed && run.burnStarted();
    if (made && drive == burner.ImageDrive())
        out << "Wrote " << burner.TrackCount() << " tracks into " << burner.lastImagePath() << "\n";
    else if (made)
        out << "Burnt " << burner.TrackCount() << " tracks on " << burner.DriveName(drive) << "\n";
    else
        out << "Nothing was burnt (" << run.failedCount() << " items failed, " << run.skippedCount()
            << " skipped)\n";
    out.flush();
    // Items left out are named on the error stream even when the disc was made, and they turn the
    // status into 1.
    const QStringList leftOut = run.leftOut();
    for (const QString& source : leftOut)
        err << "Left out: " << source << "\n";
    err.flush();
    burner.Release();
    if (r.interrupted) return ExitStatus(r);
    return made && leftOut.isEmpty() ? 0 : 1;
}

} // namespace rb::cli
