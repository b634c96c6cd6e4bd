/*
 * Dispatches the command line of reelbatch-cli. Run drops the program name, answers --version,
 * --help and --complete itself, and hands each command word to its handler with the shared output
 * and error streams. Help for a command is answered before any setup. Only convert, list, join,
 * split and burn get the prompt service, the data folders, the settings root and the loaded
 * options first, in that order. scenarios prepares the data folders alone, and probe, capture and
 * record get no setup here.
 */
#include "CliApp.h"

#include "BurnCommand.h"
#include "CaptureCommand.h"
#include "CliPrompt.h"
#include "CommandOptions.h"
#include "ConvertCommand.h"
#include "ItemEditOptions.h"
#include "JoinCommand.h"
#include "ListCommands.h"
#include "ProbeCommand.h"
#include "RecordCommand.h"
#include "SplitCommand.h"
#include "core/lists/ListFolder.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "core/settings/UserSettings.h"

#include <QDir>
#include <QTextStream>

namespace rb::cli {

namespace {
// Built on first use and shared by every command, so all writes to a stream go through one buffer;
// callers flush it themselves.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Written to the output stream when help is asked for (exit 0), and to the error stream on a fault
// (exit 2).
void usage(QTextStream& s) {
    s << "Usage: reelbatch-cli COMMAND [ARGS]\n"
         "Commands:\n"
         "  --version          print the product title and version\n"
         "  probe FILE...      print what the information panel shows for each file\n"
         "  scenarios          list the converting scenarios\n"
         "  convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] [--jobs N|auto]\n"
         "          [--list LIST | FILE...]\n"
         "                     convert files, or the items of a list, with a scenario; files may\n"
         "                     take a range (--start/--until, --size-mb) and tags (--title, ...)\n"
         "  join --scenario NAME [--bridge NAME] --to DIR [--name PATTERN] [--overwrite ask|yes|no]\n"
         "       [--jobs N|auto] [--list LIST | FILE...]\n"
         "                     join files, or the items of a list, into one file\n"
         "  split (--parts N | --seconds S) --scenario NAME [--to DIR] [--overwrite ask|yes|no]\n"
         "        [--jobs N|auto] (FILE | --list LIST --row N)\n"
         "                     cut one file into parts, each converted with a scenario\n"
         "  burn --list-drives\n"
         "  burn [--drive N|image] [--speed KBS] [--image OUT.cue] [--overwrite ask|yes|no]\n"
         "       (--list LIST | FILE...)\n"
         "                     burn the sound of files, or of a list's items, to an audio CD\n"
         "  list add LIST FILE... [--allow-duplicates]\n"
         "  list show LIST     add files to an items list, or show it\n"
         "  list set LIST ROW OPTIONS\n"
         "                     set the range and tags of an item of a list\n"
         "  capture --list-devices\n"
         "  capture --device N [--seconds S] [--size WxH] [--fps R] [--no-audio] [--overwrite] OUT.avi\n"
         "                     list the capture devices, or record one into an AVI file\n"
         "  record --device N|--list-devices [--seconds S] [--rate 44100] [--bits 16] [--channels 2]\n"
         "         [--overwrite] OUT.wav\n"
         "                     record from a sound input device into a WAV file\n"
         "  --help             show this help; COMMAND --help shows a command's own\n";
    s.flush();
}

// Prints the names a shell completes. Scenarios need the data folders prepared and checked first,
// while lists only read the stored options to find the lists folder. Any other word ends with 2.
int completeNames(const QString& what, QTextStream& o, QTextStream& e) {
    if (what == QLatin1String("scenarios")) {
        PrepareDataFolders();
        CheckScens();
        for (const QString& name : ListScens())
            o << name << "\n";
    } else if (what == QLatin1String("lists")) {
        // The lists folder is an option; nothing is made or written to find it.
        g_Options = ReadStoredOptions();
        const QString dir = ItemsMainDir();
        // entryList sorted by Name gives the list files in order. chopped removes as many
        // characters as the extension holds, so a file named Mix plus the extension prints as Mix.
        for (const QString& f :
             QDir(dir).entryList({QStringLiteral("*") + ListFileExtension}, QDir::Files, QDir::Name))
            o << f.chopped(ListFileExtension.size()) << "\n";
    } else {
        e << "reelbatch-cli: --complete takes scenarios or lists\n";
        return 2;
    }
    o.flush();
    return 0;
}

// Looks only at the first argument, so "convert --scenario X --help" is not caught here.
bool asksForHelp(const QStringList& commandArgs) {
    const QString first = commandArgs.value(0);
    return first == QLatin1String("--help") || first == QLatin1String("-h");
}
} // namespace

// arguments holds the whole command line, with the program name first.
int Run(const QStringList& arguments) {
    InitIdentity();
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        usage(err());
        return 2;
    }
    const QString cmd = args.first();
    // Both the option and the bare word are accepted, for version and for help.
    if (cmd == QLatin1String("--version") || cmd == QLatin1String("version")) {
        out() << VersionLine() << "\n";
        out().flush();
        return 0;
    }
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("help")) {
        usage(out());
        return 0;
    }
    // For the shell's completion: the names "--scenario" and "--list" take, one a line.
    if (cmd == QLatin1String("--complete")) return completeNames(args.value(1), out(), err());
    if (cmd == QLatin1String("probe")) return RunProbe(args.mid(1), out(), err());
    // Help for capture is found anywhere among its arguments, and it is answered before RunCapture
    // enumerates the devices.
    if (cmd == QLatin1String("capture")) {
        if (args.mid(1).contains(QStringLiteral("--help")) || args.mid(1).contains(QStringLiteral("-h"))) {
            out() << CaptureHelp();
            out().flush();
            return 0;
        }
        return RunCapture(args.mid(1), out(), err());
    }
    if (cmd == QLatin1String("record")) {
        // For record, -h counts only as the first argument, while --help counts anywhere.
        if (asksForHelp(args.mid(1)) || args.mid(1).contains(QStringLiteral("--help"))) {
            out() << RecordHelp();
            out().flush();
            return 0;
        }
        return RunRecord(args.mid(1), out(), err());
    }
    // Help needs no data folder nor settings.
    // "list set --help" (or add, show) asks for the list commands' help too.
    const bool listHelp = cmd == QLatin1String("list") && asksForHelp(args.mid(2));
    // For the four run commands CommandOptions::AsksForHelp decides; any other command shows help
    // only when help comes first. All of this happens before any setup.
    if (asksForHelp(args.mid(1)) || listHelp ||
        ((cmd == QLatin1String("convert") || cmd == QLatin1String("join") || cmd == QLatin1String("split") ||
          cmd == QLatin1String("burn")) &&
         CommandOptions::AsksForHelp(args.mid(1)))) {
        if (cmd == QLatin1String("convert")) {
            out() << ConvertHelp();
        } else if (cmd == QLatin1String("join")) {
            out() << JoinHelp();
        } else if (cmd == QLatin1String("split")) {
            out() << SplitHelp();
        } else if (cmd == QLatin1String("burn")) {
            out() << BurnHelp();
        } else if (cmd == QLatin1String("list")) {
            out() << "Usage: reelbatch-cli list add LIST [--allow-duplicates] [--] FILE...\n"
                     "       reelbatch-cli list show LIST\n"
                     "       reelbatch-cli list set LIST ROW OPTIONS\n"
                     "\n"
                     "add   adds files to an items list (made when missing), probing each as the main\n"
                     "      window does; files already in the list are skipped unless --allow-duplicates;\n"
                     "      after --, every argument is a file, also one whose name begins with \"-\"\n"
                     "show  prints the items of a list\n"
                     "set   sets the range to convert and the tags of the item in row ROW (as show counts\n"
                     "      them), as the item properties window does:\n"
                  << ItemEditOptions::Help()
                  << "LIST is the name of a list in the items lists folder, or a path to a list file.\n"
                     "\n"
                     "add refuses, naming each, a file that is not there, is empty, cannot be read, or\n"
                     "whose name a list cannot keep (a line break, not UTF-8, or a piece of the list\n"
                     "file's markup such as \"<ITEM>\").\n"
                     "\n"
                     "Exit status: 0 when every file was added (or skipped as already in the list), 1\n"
                     "when any was refused or the list cannot be read or written, 2 on a usage error.\n";
        } else if (cmd == QLatin1String("scenarios")) {
            out() << "Usage: reelbatch-cli scenarios\n\nPrints the names of the converting scenarios, one a "
                     "line.\n";
        } else {
            // A help request after an unknown word, such as "frobnicate --help", still fails with
            // 2.
            err() << "reelbatch-cli: unknown command '" << cmd << "'\n";
            usage(err());
            return 2;
        }
        out().flush();
        return 0;
    }
    if (cmd == QLatin1String("convert") || cmd == QLatin1String("list") || cmd == QLatin1String("join") ||
        cmd == QLatin1String("split") || cmd == QLatin1String("burn")) {
        // The prompt service is set before anything can ask a question, and the options are loaded
        // into g_Options before the command reads them.
        SetPromptService(std::make_shared<CliPrompt>());
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        if (cmd == QLatin1String("convert")) return RunConvert(args.mid(1), out(), err());
        if (cmd == QLatin1String("join")) return RunJoin(args.mid(1), out(), err());
        if (cmd == QLatin1String("split")) return RunSplit(args.mid(1), out(), err());
        if (cmd == QLatin1String("burn")) return RunBurn(args.mid(1), out(), err());
        // Of the five words, only list is left here.
        return RunList(args.mid(1), out(), err());
    }
    // Scenarios need the data folders checked, but no settings and no options.
    if (cmd == QLatin1String("scenarios")) {
        PrepareDataFolders();
        CheckScens();
        for (const QString& name : ListScens())
            out() << name << "\n";
        out().flush();
        return 0;
    }
    // Any word not matched above ends with the usage on the error stream and status 2.
    err() << "reelbatch-cli: unknown command '" << cmd << "'\n";
    usage(err());
    return 2;
}

} // namespace rb::cli
