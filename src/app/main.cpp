#include "core/settings/Prompt.h"
#include "core/settings/StartupRules.h"
#include "gui/app/Startup.h"
#include "gui/widgets/MessageBoxPrompt.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    rb::SetPromptService(std::make_shared<rb::gui::MessageBoxPrompt>());
    rb::gui::RunStartup(rb::CommandLineText(QApplication::arguments()));
    return app.exec();
}
