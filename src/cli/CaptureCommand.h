#pragma once
#include <QStringList>
#include <QTextStream>

namespace rb::cli {
// `capture --list-devices` prints the capture devices, one a line as "N: name".
// `capture --device N [--seconds S] [--size WxH] [--fps R] [--no-audio] [--overwrite] OUT.avi`
// records the device into an AVI until S seconds have passed or Ctrl-C is pressed. Returns 0
// when the file was written, 1 when the capture failed, 2 on a usage error.
int RunCapture(const QStringList& args, QTextStream& out, QTextStream& err);
QString CaptureHelp();
} // namespace rb::cli
