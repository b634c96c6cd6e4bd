#include "StartupRules.h"

#include "Identity.h"

namespace rb {
QString CommandLineText(const QStringList& arguments) { return arguments.mid(1).join(QLatin1Char(' ')); }
bool StartsHidden(const QString& commandLine) { return commandLine == QLatin1String("-st"); }
QString ExitQuestion() { return QStringLiteral("Are you sure you want to exit '") + AppTitle() + QStringLiteral("' ?"); }
} // namespace rb
