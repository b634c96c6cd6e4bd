/*
 * Command-line entry: ignores the file-size-limit signal, then hands the arguments to
 * rb::cli::Run.
 */
#include "CliApp.h"
#include "core/settings/StartupRules.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    rb::IgnoreFileSizeLimitSignal();
    QCoreApplication app(argc, argv);
    return rb::cli::Run(QCoreApplication::arguments());
}
