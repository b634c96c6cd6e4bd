#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `list add LIST FILE... [--allow-duplicates]` and `list show LIST`.
int RunList(const QStringList& args, QTextStream& out, QTextStream& err);
// An items list named on the command line: a path to a list file, or the name of a list in
// the items lists folder.
QString ResolveListPath(const QString& arg);
} // namespace rb::cli
