#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `split (--parts N | --seconds S) --scenario NAME [--to DIR] [--overwrite ask|yes|no]
// (FILE | --list LIST --row N)`: cuts one file into parts through the same run as the
// splitter window. Exit status as `convert`.
int RunSplit(const QStringList& args, QTextStream& out, QTextStream& err);
QString SplitHelp();
} // namespace rb::cli
