#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `convert --scenario NAME [--to DIR] [--overwrite ask|yes|no] [--list LIST | FILE...]`:
// converts the files (or the items of a list, with their ranges and tags) through the same
// run as the converter window. 0 when every item converted, 1 when any failed, 2 on a usage
// error, 130 when interrupted.
int RunConvert(const QStringList& args, QTextStream& out, QTextStream& err);
// What `convert --help` prints.
QString ConvertHelp();
} // namespace rb::cli
