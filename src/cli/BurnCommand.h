#pragma once
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace rb::cli {

QString BurnHelp();
// reelbatch-cli burn --list-drives | [--drive N|image] [--speed KBS] [--image OUT.cue]
// (--list LIST | FILE...)
int RunBurn(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace rb::cli
