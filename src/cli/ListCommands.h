#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `list add LIST [--allow-duplicates] [--] FILE...` and `list show LIST`.
int RunList(const QStringList& args, QTextStream& out, QTextStream& err);
// An items list named on the command line: the name of a list in the items lists folder, or,
// when it holds a "/" or ends in ".flst", a path to a list file.
QString ResolveListPath(const QString& arg);
} // namespace rb::cli
