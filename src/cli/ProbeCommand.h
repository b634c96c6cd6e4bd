#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `probe FILE...`: prints, per file, the lines of the main window's information panel as
// "Name: value", or "Format is not supported." for a file that cannot be opened; files are
// separated by an empty line. Returns 1 when any file failed, 2 on a usage error (no file, an
// unknown option), else 0.
int RunProbe(const QStringList& files, QTextStream& out, QTextStream& err);
// What `probe --help` prints.
QString ProbeHelp();
} // namespace rb::cli
