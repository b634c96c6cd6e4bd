#include "CliApp.h"

#include "CliPrompt.h"
#include "ConvertCommand.h"
#include "ListCommands.h"
#include "ProbeCommand.h"
#include "SplitCommand.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"

#include <QTextStream>

namespace rb::cli {

namespace {
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

void usage(QTextStream& s) {
    s << "Usage: reelbatch-cli COMMAND [ARGS]\n"
         "Commands:\n"
         "  --version          print the product title and version\n"
         "  probe FILE...      print what the information panel shows for each file\n"
         "  scenarios          list the converting scenarios\n"
         "  convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] [--list LIST | FILE...]\n"
         "                     convert files, or the items of a list, with a scenario\n"
         "  split (--parts N | --seconds S) --scenario NAME [--to DIR] [--overwrite ask|yes|no]\n"
         "        (FILE | --list LIST --row N)\n"
         "                     cut one file into parts, each converted with a scenario\n"
         "  list add LIST FILE... [--allow-duplicates]\n"
         "  list show LIST     add files to an items list, or show it\n"
         "  --help             show this help; COMMAND --help shows a command's own\n";
    s.flush();
}

bool asksForHelp(const QStringList& commandArgs) {
    const QString first = commandArgs.value(0);
    return first == QLatin1String("--help") || first == QLatin1String("-h");
}
} // namespace

int Run(const QStringList& arguments) {
    InitIdentity();
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        usage(err());
        return 2;
    }
    const QString cmd = args.first();
    if (cmd == QLatin1String("--version") || cmd == QLatin1String("version")) {
        out() << AppTitle() << " (" << InsideVersion << ")\n";
        out().flush();
        return 0;
    }
    if (cmd == QLatin1String("--help") || cmd == QLatin1String("help")) {
        usage(out());
        return 0;
    }
    if (cmd == QLatin1String("probe")) return RunProbe(args.mid(1), out());
    // Help needs no data folder nor settings.
    if (asksForHelp(args.mid(1)) || ((cmd == QLatin1String("convert") || cmd == QLatin1String("split")) &&
                                     OptionsAskForHelp(args.mid(1)))) {
        if (cmd == QLatin1String("convert")) {
            out() << ConvertHelp();
        } else if (cmd == QLatin1String("split")) {
            out() << SplitHelp();
        } else if (cmd == QLatin1String("list")) {
            out() << "Usage: reelbatch-cli list add LIST FILE... [--allow-duplicates]\n"
                     "       reelbatch-cli list show LIST\n"
                     "\n"
                     "add   adds files to an items list (made when missing), probing each as the main\n"
                     "      window does; files already in the list are skipped unless --allow-duplicates\n"
                     "show  prints the items of a list\n"
                     "LIST is the name of a list in the items lists folder, or a path to a list file.\n";
        } else if (cmd == QLatin1String("scenarios")) {
            out() << "Usage: reelbatch-cli scenarios\n\nPrints the names of the converting scenarios, one a "
                     "line.\n";
        } else {
            err() << "reelbatch-cli: unknown command '" << cmd << "'\n";
            usage(err());
            return 2;
        }
        out().flush();
        return 0;
    }
    if (cmd == QLatin1String("convert") || cmd == QLatin1String("list") || cmd == QLatin1String("split")) {
        SetPromptService(std::make_shared<CliPrompt>());
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        if (cmd == QLatin1String("convert")) return RunConvert(args.mid(1), out(), err());
        if (cmd == QLatin1String("split")) return RunSplit(args.mid(1), out(), err());
        return RunList(args.mid(1), out(), err());
    }
    if (cmd == QLatin1String("scenarios")) {
        PrepareDataFolders();
        CheckScens();
        for (const QString& name : ListScens())
            out() << name << "\n";
        out().flush();
        return 0;
    }
    err() << "reelbatch-cli: unknown command '" << cmd << "'\n";
    usage(err());
    return 2;
}

} // namespace rb::cli
