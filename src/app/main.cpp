#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "gui/app/InstanceLink.h"
#include "gui/app/Startup.h"
#include "gui/widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    rb::IgnoreFileSizeLimitSignal();
    // --help and --version answer before anything needs a screen.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const rb::DesktopArguments early = rb::ParseDesktopArguments(raw, QDir::currentPath());
    if (early.help || early.version) {
        const QString text = early.help ? rb::DesktopHelp() : rb::VersionLine() + QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out of the arguments by now.
    const rb::DesktopArguments args =
        rb::ParseDesktopArguments(QApplication::arguments(), QDir::currentPath());
    for (const QString& o : args.unknown)
        std::fprintf(stderr, "reelbatch: unknown option '%s' (see: reelbatch --help)\n", qPrintable(o));
    for (const QString& f : args.notFiles)
        std::fprintf(stderr, "reelbatch: '%s' is not a file that can be added\n", qPrintable(f));
    // Files opened one after another from a file manager go to the window already open.
    if (!args.files.isEmpty() && rb::gui::HandToRunningInstance(args.files)) return 0;
    rb::SetPromptService(std::make_shared<rb::gui::MessageBoxPrompt>());
    rb::gui::RunStartup(rb::CommandLineText(QApplication::arguments()), args.files);
    return app.exec();
}
