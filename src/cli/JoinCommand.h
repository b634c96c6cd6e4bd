#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {

// `join --scenario NAME [--bridge NAME] --to DIR [--name PATTERN] [--overwrite ask|yes|no]
// (--list LIST | FILE...)`: joins the files (or the items of a list) into one file through the
// same run as the joiner window. Exit codes as `convert`.
int RunJoin(const QStringList& args, QTextStream& out, QTextStream& err);
QString JoinHelp();

} // namespace rb::cli
